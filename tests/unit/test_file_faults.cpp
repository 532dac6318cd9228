// Faults of the file system: what the exchange file holds after a failure at
// each step of writing it, injected through the library's file seam, and
// after real faults on Linux (a read-only folder or file, names planted where
// the temporary file goes, a full disk, a kill in the middle of a write).
// The host must find our whole answer, "hq", or no file; never a part, never
// its own selection (unless the user made the file read-only), never a file
// written through a name we did not make.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "faulty_io.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/file_io.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOld = "old exchange file\r\n";

class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "JWC_TEMP.TXT";
    JwwInit();
    JwwSetFileIo(&io_);
  }
  void TearDown() override {
    JwwSetFileIo(nullptr);
    JwwDone();
  }
  void PutOld() const { std::ofstream(path_, std::ios::binary) << kOld; }
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // What the exchange file holds: its bytes, or "(none)".
  std::string Holds() const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path_, ec)) ? Get(path_) : "(none)";
  }
  // `count` entries of about `size` bytes, with a text record (an entry
  // ending in a double quote joined with the next) every 100 entries;
  // returns the file they make. With `streamed`, the list goes to the
  // temporary file of `target` (by default the exchange file) as it fills.
  std::string FillOut(int count, std::size_t size, bool streamed, const fs::path& target = {}) {
    JwwClearOut();
    if (streamed) JwwOutTarget(target.empty() ? path_ : target);
    std::string file;
    for (int k = 0; k < count; ++k) {
      std::string entry = std::to_string(k);
      entry.resize(size, 'e');
      if (k % 100 == 7) {
        JwwOut("ch 1 2 3 4 \"");
        JwwOut(entry);
        file += "ch 1 2 3 4 \"" + entry + "\r\n";
        continue;
      }
      JwwOut(entry);
      file += entry + "\r\n";
    }
    return file;
  }

  TFaultyIo io_;
  TTempFolder folder_{"jww_faults_"};
  const fs::path dir_ = folder_.Path();
  fs::path path_;
};

using F = TFaultyIo;

// Each step failing, on the temporary file and on the fallbacks, for a list
// held whole and for one that went to the temporary file as it filled, with
// and without an old exchange file: what the file holds afterwards. When the
// temporary file could not be removed either, it stays until the next
// write, which removes it and changes nothing else.
TEST_F(FileFaults, EveryStepFailingLeavesTheWholeAnswerHqOrNoFile) {
  enum Want { kAnswer, kHq, kHqCut, kNone, kOldOrNone };
  struct Case {
    const char* name;
    std::vector<F::Fault> faults;
    Want held;      // with the list held whole
    Want streamed;  // with the list streamed to the temporary file
    bool tempLeft = false;
  };
  const Case cases[] = {
      {"no fault", {}, kAnswer, kAnswer},
      // The temporary file fails: a held answer is written in place; a
      // streamed one is lost, and the old file goes.
      {"create temp", {{F::kCreate, F::kTemp}}, kAnswer, kAnswer},
      {"create temp, first try only", {{F::kCreate, F::kTemp, 1}}, kAnswer, kAnswer},
      {"first write to temp", {{F::kWrite, F::kTemp, 1}}, kAnswer, kNone},
      {"every write to temp", {{F::kWrite, F::kTemp}}, kAnswer, kNone},
      {"flush temp", {{F::kFlush, F::kTemp}}, kAnswer, kNone},
      {"close temp", {{F::kClose, F::kTemp}}, kAnswer, kNone},
      {"rename temp", {{F::kRename, F::kTemp}}, kAnswer, kNone},
      {"write temp, remove temp",
       {{F::kWrite, F::kTemp}, {F::kRemove, F::kTemp}},
       kAnswer,
       kNone,
       true},
      {"rename temp, remove temp",
       {{F::kRename, F::kTemp}, {F::kRemove, F::kTemp}},
       kAnswer,
       kNone,
       true},
      // The fallback in place fails too: the file is removed.
      {"create temp, open in place",
       {{F::kCreate, F::kTemp}, {F::kOpenInPlace, F::kExchange}},
       kNone,
       kNone},
      {"create temp, write in place",
       {{F::kCreate, F::kTemp}, {F::kWrite, F::kExchange}},
       kNone,
       kNone},
      {"create temp, flush in place",
       {{F::kCreate, F::kTemp}, {F::kFlush, F::kExchange}},
       kNone,
       kNone},
      {"create temp, close in place",
       {{F::kCreate, F::kTemp}, {F::kClose, F::kExchange}},
       kNone,
       kNone},
      // It cannot be removed: it is made "hq".
      {"write in place, remove",
       {{F::kCreate, F::kTemp}, {F::kWrite, F::kExchange, 1}, {F::kRemove, F::kExchange}},
       kHq,
       kHq},
      {"rename temp, remove", {{F::kRename, F::kTemp}, {F::kRemove, F::kExchange}}, kAnswer, kHq},
      // Making it "hq" fails as well: what reached the disk stays, and the
      // failure is reported.
      {"write in place, remove, write hq",
       {{F::kCreate, F::kTemp}, {F::kWrite, F::kExchange}, {F::kRemove, F::kExchange}},
       kHqCut,
       kHqCut},
      {"flush in place, remove, flush hq",
       {{F::kCreate, F::kTemp}, {F::kFlush, F::kExchange}, {F::kRemove, F::kExchange}},
       kHq,
       kHq},
      {"close in place, remove, close hq",
       {{F::kCreate, F::kTemp}, {F::kClose, F::kExchange}, {F::kRemove, F::kExchange}},
       kHq,
       kHq},
      // Nothing at all can be done to it.
      {"everything",
       {{F::kCreate, F::kTemp}, {F::kOpenInPlace, F::kExchange}, {F::kRemove, F::kExchange}},
       kOldOrNone,
       kOldOrNone},
  };
  for (const Case& c : cases) {
    for (const bool streamed : {false, true}) {
      for (const bool old : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", held") +
                     (old ? ", old file" : ", no file"));
        if (old) PutOld();
        io_.Reset();
        io_.code = std::make_error_code(std::errc::no_space_on_device);
        io_.faults = c.faults;
        // About 2.5 MB: two full blocks go to the file before the end.
        const std::string answer = FillOut(40000, 60, streamed);
        const bool ok = JwwWriteFile(path_);
        const Want want = streamed ? c.streamed : c.held;
        EXPECT_EQ(ok, want == kAnswer);
        EXPECT_EQ(static_cast<bool>(JwwWriteError()), want != kAnswer);
        if (want != kAnswer) {
          EXPECT_EQ(JwwWriteError().Code, io_.code);
          EXPECT_EQ(JwwWriteError().Path, path_);
        }
        const std::string holds = Holds();
        const std::string shown =
            holds.size() > 40 ? std::to_string(holds.size()) + " bytes" : holds;
        switch (want) {
          case kAnswer:
            EXPECT_TRUE(holds == answer) << holds.size() << " bytes, not " << answer.size();
            break;
          case kHq:
            EXPECT_EQ(shown, "hq\r\n");
            break;
          case kHqCut:
            EXPECT_EQ(shown, "hq");  // the half of "hq" CR LF that the faulty write let through
            break;
          case kNone:
            EXPECT_EQ(shown, "(none)");
            break;
          case kOldOrNone:
            EXPECT_EQ(shown, old ? kOld : "(none)");
            break;
        }
        // No temporary file is left behind, unless it could not be removed;
        // then the next write takes it away.
        std::vector<std::string> names = Names();
        std::erase(names, "JWC_TEMP.TXT");
        EXPECT_EQ(names.size(), c.tempLeft ? 1u : 0u);
        if (c.tempLeft) {
          io_.Reset();
          const std::string again = FillOut(100, 60, false);
          EXPECT_TRUE(JwwWriteFile(path_));
          EXPECT_TRUE(Get(path_) == again);
          EXPECT_EQ(Names(), std::vector<std::string>{"JWC_TEMP.TXT"});
        }
        fs::remove(path_);
      }
    }
  }
}

// The streamed bytes are those of the list written whole: joins across the
// blocks, a last entry that ends in a double quote, Escape in the middle,
// and a target other than the file written.
TEST_F(FileFaults, StreamedFileIsTheHeldOneByteForByte) {
  const fs::path other = dir_ / "other" / "JWC_TEMP.TXT";
  fs::create_directories(other.parent_path());
  for (const int count : {1, 20000, 60001}) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{39}, std::size_t{255}}) {
      SCOPED_TRACE(std::to_string(count) + " x " + std::to_string(size));
      std::string want = FillOut(count, size, false);
      JwwOut("last \"");
      want += "last \"";
      ASSERT_TRUE(JwwWriteFile(path_));
      ASSERT_TRUE(Get(path_) == want);

      // Streamed, after an Escape that threw away a first streamed list.
      FillOut(30000, 80, true);
      JwwClearOut();
      EXPECT_EQ(FillOut(count, size, true), want.substr(0, want.size() - 6));
      JwwOut("last \"");
      EXPECT_EQ(Jww.Out.Count(), count + count / 100 + (count % 100 > 7 ? 1 : 0) + 1);
      ASSERT_TRUE(JwwWriteFile(path_));
      EXPECT_TRUE(Get(path_) == want);
      // The room set aside for the streamed file, an eighth more than the
      // old file held, was given back: the disk holds its length.
      struct stat st {};
      ASSERT_EQ(::stat(path_.c_str(), &st), 0);
      EXPECT_LE(st.st_blocks * 512, st.st_size + 65536);

      // Named for another file first.
      JwwClearOut();
      JwwOutTarget(other);
      FillOut(count, size, false);
      JwwOut("last \"");
      ASSERT_TRUE(JwwWriteFile(path_));
      EXPECT_TRUE(Get(path_) == want);
      EXPECT_EQ(Names(), (std::vector<std::string>{"JWC_TEMP.TXT", "other"}));
      EXPECT_TRUE(fs::is_empty(other.parent_path()));
    }
  }
  // A streamed list is not held any more: a second write cannot give it.
  FillOut(40000, 60, true);
  ASSERT_TRUE(JwwWriteFile(path_));
  EXPECT_FALSE(JwwWriteFile(path_));
  EXPECT_EQ(Holds(), "(none)");
}

TEST_F(FileFaults, EmptyListWritesHqAndItsFailuresLeaveHqOrNoFile) {
  PutOld();
  EXPECT_TRUE(JwwWriteFile(path_));
  EXPECT_EQ(Get(path_), "hq\r\n");
  io_.faults = {{F::kRename, F::kTemp}, {F::kOpenInPlace, F::kExchange}};
  EXPECT_FALSE(JwwWriteFile(path_));
  EXPECT_EQ(Holds(), "(none)");
  EXPECT_EQ(JwwWriteError().Code, io_.code);
}

// A name that is taken, by a directory, a link or a file, is passed over;
// links are never written through; stale temporary files of ours go, other
// things of those names stay.
TEST_F(FileFaults, PlantedNamesChangeNothing) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim, std::ios::binary) << "victim\r\n";
  const std::uint64_t r1 = 0x0123456789abcdefu, r2 = 0xfedcba9876543210u, r3 = 0x1111u,
                      r4 = 0x2222u;
  const fs::path t1 = dir_ / "JWC_TEMP.TXT.0123456789abcdef.tmp";  // a directory
  const fs::path t2 = dir_ / "JWC_TEMP.TXT.fedcba9876543210.tmp";  // a link to the victim
  const fs::path t3 = dir_ / "JWC_TEMP.TXT.0000000000001111.tmp";  // a dangling link
  const fs::path fixed = dir_ / "JWC_TEMP.TXT.tmp";
  // Looks like a stale temporary file of ours, but is a link: it stays.
  const fs::path staleLink = dir_ / "JWC_TEMP.TXT.00000000000000bb.tmp";
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed);
    fs::create_directory(t1);
    fs::create_symlink(victim, t2);
    fs::create_symlink(dir_ / "nowhere", t3);
    fs::create_symlink(victim, staleLink);
    fs::create_directory(fixed);
    std::ofstream(dir_ / "JWC_TEMP.TXT.00000000000000aa.tmp") << "stale";  // ours, stale
    PutOld();
    io_.Reset();
    io_.randoms = {r1, r2, r3, r4};
    const std::string answer = FillOut(20000, 60, streamed);
    EXPECT_TRUE(JwwWriteFile(path_));
    EXPECT_TRUE(Get(path_) == answer);
    EXPECT_EQ(Get(victim), "victim\r\n");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(t1)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t2)));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(fixed)));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    std::vector<std::string> want = {"JWC_TEMP.TXT",
                                     t1.filename().string(),
                                     t2.filename().string(),
                                     t3.filename().string(),
                                     staleLink.filename().string(),
                                     fixed.filename().string(),
                                     "victim"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names(), want);
    for (const fs::path& p : {t1, t2, t3, staleLink, fixed}) fs::remove(p);
  }
  // Every name taken: a failure that writes the answer in place.
  io_.Reset();
  io_.randoms.assign(16, r1);
  fs::create_directory(t1);
  const std::string answer = FillOut(10, 6, false);
  EXPECT_TRUE(JwwWriteFile(path_));
  EXPECT_EQ(Get(path_), answer);
}

// A link at the exchange file's name is replaced, not written through.
TEST_F(FileFaults, ALinkAtTheExchangeNameIsReplaced) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim, std::ios::binary) << "victim\r\n";
  fs::create_symlink(victim, path_);
  JwwOut("hd");
  EXPECT_TRUE(JwwWriteFile(path_));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path_)));
  EXPECT_EQ(Get(path_), "hd\r\n");
  EXPECT_EQ(Get(victim), "victim\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"JWC_TEMP.TXT", "victim"}));  // the link is gone
  // Also in place, when no temporary file can be made.
  fs::remove(path_);
  fs::create_symlink(victim, path_);
  io_.faults = {{F::kCreate, F::kTemp}};
  EXPECT_FALSE(JwwWriteFile(path_));  // not through the link: removed instead
  EXPECT_EQ(Holds(), "(none)");
  EXPECT_EQ(Get(victim), "victim\r\n");
}

// A directory at the exchange file's name is never removed or replaced.
TEST_F(FileFaults, ADirectoryAtTheExchangeNameStays) {
  for (const bool streamed : {false, true}) {
    fs::create_directory(path_);
    FillOut(20000, 60, streamed);
    EXPECT_FALSE(JwwWriteFile(path_));
    EXPECT_TRUE(JwwWriteError());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(Names(), std::vector<std::string>{"JWC_TEMP.TXT"});
    fs::remove(path_);
  }
}

// A read-only exchange file is a failure: it keeps its content and its
// setting, whoever runs the program.
TEST_F(FileFaults, AReadOnlyFileIsLeftAsItIs) {
  for (const bool streamed : {false, true}) {
    PutOld();
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    FillOut(20000, 60, streamed);
    EXPECT_FALSE(JwwWriteFile(path_));
    EXPECT_EQ(JwwWriteError().Code, std::errc::permission_denied);
    EXPECT_EQ(JwwWriteError().Path, path_);
    EXPECT_EQ(Get(path_), kOld);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(Names(), std::vector<std::string>{"JWC_TEMP.TXT"});
    fs::permissions(path_, fs::perms::owner_all);
    fs::remove(path_);
  }
}

// The file that replaces the exchange file keeps its permissions (read and
// write for owner, group and others); a new one gets what the user's umask
// gives.
TEST_F(FileFaults, TheReplacedFileKeepsItsPermissions) {
  JwwSetFileIo(nullptr);
  using P = fs::perms;
  const P rw = P::owner_read | P::owner_write;
  for (const P mode :
       {rw, rw | P::group_read, rw | P::group_read | P::group_write | P::others_read}) {
    for (const bool streamed : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (streamed ? ", streamed" : ", held"));
      PutOld();
      fs::permissions(path_, mode);
      const std::string answer = FillOut(40000, 60, streamed);
      ASSERT_TRUE(JwwWriteFile(path_));
      EXPECT_TRUE(Get(path_) == answer);
      EXPECT_EQ(fs::status(path_).permissions() & P::all, mode);
    }
  }
#ifndef _WIN32
  fs::remove(path_);
  const mode_t mask = ::umask(022);
  JwwClearOut();
  JwwOut("hd");
  ASSERT_TRUE(JwwWriteFile(path_));
  ::umask(mask);
  EXPECT_EQ(fs::status(path_).permissions() & P::all,
            rw | P::group_read | P::others_read);  // 0666 without the umask's 022
#endif
}

TEST_F(FileFaults, ReadErrors) {
  // Missing: no error.
  EXPECT_FALSE(JwwReadFile(path_));
  EXPECT_FALSE(JwwReadError());
  // A directory: an error.
  fs::create_directory(path_);
  EXPECT_FALSE(JwwReadFile(path_));
  EXPECT_TRUE(JwwReadError());
  EXPECT_EQ(JwwReadError().Path, path_);
  fs::remove(path_);
  // Cut part-way: the lines before it are read, with the error.
  std::string bytes;
  for (int k = 0; k < 1000; ++k) bytes += "1 2 3 4\r\n";
  std::ofstream(path_, std::ios::binary) << bytes;
  io_.faults = {{F::kRead, F::kExchange}};
  io_.readLimit = 9 * 100 + 4;
  EXPECT_FALSE(JwwReadFile(path_));
  EXPECT_EQ(JwwReadError().Code, io_.code);
  EXPECT_EQ(Jww.LineCount, 100);
  // Out of memory part-way: the same, and the reason says so.
  io_.Reset();
  JwwInit();
  io_.faults = {{F::kRead, F::kExchange}};
  io_.readLimit = 9 * 100 + 4;
  io_.outOfMemory = true;
  EXPECT_FALSE(JwwReadFile(path_));
  EXPECT_EQ(JwwReadError().Code, std::errc::not_enough_memory);
  EXPECT_EQ(Jww.LineCount, 100);
  // Read whole: no error, and a write's error is its own.
  io_.Reset();
  JwwInit();
  EXPECT_TRUE(JwwReadFile(path_));
  EXPECT_FALSE(JwwReadError());
  EXPECT_EQ(Jww.LineCount, 1000);
}

#ifndef _WIN32

// Real faults of a Linux system.

// A folder that cannot be written: the answer goes in place into an
// existing file, and without one there is no file; never the host's dump.
TEST_F(FileFaults, ReadOnlyFolder) {
  JwwSetFileIo(nullptr);
  const fs::path sub = dir_ / "ro";
  fs::create_directory(sub);
  const fs::path file = sub / "JWC_TEMP.TXT";
  std::ofstream(file, std::ios::binary) << kOld;
  fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
  bool mounted = false;
  if (std::ofstream(sub / "probe")) {
    // The superuser writes anyway: a read-only view of the folder instead.
    fs::remove(sub / "probe");
    mounted =
        ::mount(sub.c_str(), sub.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, sub.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (!mounted) {
      ::umount(sub.c_str());
      fs::permissions(sub, fs::perms::owner_all);
      GTEST_SKIP() << "running as the superuser without a read-only bind mount";
    }
  }
  // Writable file, read-only folder (with a read-only mount the file is
  // read-only too, and must stay as it is).
  JwwOut("hd");
  const bool ok = JwwWriteFile(file);
  if (mounted) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(Get(file), kOld);  // nothing can be done: the failure is reported
    EXPECT_TRUE(JwwWriteError());
    ::umount(sub.c_str());
  } else {
    EXPECT_TRUE(ok);
    EXPECT_EQ(Get(file), "hd\r\n");
    fs::permissions(sub, fs::perms::owner_all);
    fs::remove(file);
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(JwwWriteFile(file));
    EXPECT_EQ(JwwWriteError().Code, std::errc::permission_denied);
    EXPECT_FALSE(fs::exists(file));
  }
  fs::permissions(sub, fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), mounted ? 1 : 0);
}

// Runs `body` as an ordinary user, whose permissions the system enforces:
// in this process when it is one, else in a child that gave up the
// superuser's rights (user and group 65534), with `dir` made its own.
// Returns what `body` returned (0 to 255), or -1.
template <class Body>
int AsOrdinaryUser(const fs::path& dir, Body body) {
  if (::geteuid() != 0) return body();
  constexpr uid_t kNobody = 65534;
  if (::chown(dir.c_str(), kNobody, kNobody) != 0) return -1;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) return -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    const bool dropped =
        ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    ::_exit(dropped ? body() : 255);
  }
  int status = 0;
  if (child == -1 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// The permissions of a folder and of the exchange file in it, as an ordinary
// user meets them: a read-only folder takes the answer in place into a
// writable file and gives no file without one; a read-only file is a
// failure that keeps it as it was, folder writable or not.
TEST_F(FileFaults, ReadOnlyFolderOrFileForAnOrdinaryUser) {
  JwwSetFileIo(nullptr);
  constexpr fs::perms kRo = fs::perms::owner_read | fs::perms::owner_exec;
  constexpr fs::perms kRw = fs::perms::owner_all;
  constexpr fs::perms kFileRo = fs::perms::owner_read;
  constexpr fs::perms kFileRw = fs::perms::owner_read | fs::perms::owner_write;
  enum Want { kAnswer, kKept, kNone };
  struct Case {
    const char* name;
    fs::perms folder;
    bool file;
    fs::perms mode;
    bool streamed;
    Want want;
  };
  const Case cases[] = {
      {"read-only folder, writable file", kRo, true, kFileRw, false, kAnswer},
      {"read-only folder, writable file, streamed", kRo, true, kFileRw, true, kAnswer},
      {"read-only folder, no file", kRo, false, kFileRw, false, kNone},
      {"read-only folder, no file, streamed", kRo, false, kFileRw, true, kNone},
      {"read-only folder, read-only file", kRo, true, kFileRo, true, kKept},
      {"writable folder, read-only file", kRw, true, kFileRo, false, kKept},
      {"writable folder, read-only file, streamed", kRw, true, kFileRo, true, kKept},
  };
  if (AsOrdinaryUser(dir_, [] { return 0; }) != 0) {
    GTEST_SKIP() << "the superuser's rights cannot be given up here (user 65534)";
  }
  const fs::path sub = dir_ / "user";
  const fs::path file = sub / "JWC_TEMP.TXT";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory(sub);
    if (c.file) {
      std::ofstream(file, std::ios::binary) << kOld;
      fs::permissions(file, c.mode);
    }
    fs::permissions(sub, c.folder);
    std::string answer;
    // 0: the answer in place; else the reason's number.
    const int result = AsOrdinaryUser(dir_, [&] {
      answer = FillOut(40000, 60, c.streamed, file);
      if (JwwWriteFile(file)) return 0;
      return JwwWriteError().Path == file ? JwwWriteError().Code.value() & 127 : 128;
    });
    if (::geteuid() == 0) answer = FillOut(40000, 60, false);  // the child's
    fs::permissions(sub, kRw);
    EXPECT_EQ(result, c.want == kAnswer ? 0 : EACCES);
    switch (c.want) {
      case kAnswer:
        EXPECT_TRUE(Get(file) == answer);
        break;
      case kKept:
        EXPECT_EQ(Get(file), kOld);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, c.mode);
        break;
      case kNone:
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        break;
    }
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), c.file ? 1 : 0);
    fs::remove_all(sub);
  }
}

// A full disk: a small tmpfs, where this test may mount one.
TEST_F(FileFaults, FullDisk) {
  JwwSetFileIo(nullptr);
  const fs::path mnt = dir_ / "small";
  fs::create_directory(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted here (needs the superuser)";
  }
  const fs::path file = mnt / "JWC_TEMP.TXT";
  struct Case {
    const char* name;
    std::size_t old;  // bytes of the old file
    int entries;
    bool streamed;
    bool fits;  // in place, over the old file
  };
  const Case cases[] = {
      {"held, fits in place of the old file", 700000, 10000, false, true},
      {"held, fits nowhere", 100, 40000, false, false},
      {"streamed, fits nowhere", 100, 40000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary) << std::string(c.old, 'o');
    const std::string answer = FillOut(c.entries, 60, c.streamed);
    const bool ok = JwwWriteFile(file);
    EXPECT_EQ(ok, c.fits);
    if (c.fits) {
      EXPECT_TRUE(Get(file) == answer);
    } else {
      EXPECT_EQ(JwwWriteError().Code, std::errc::no_space_on_device);
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_LE(std::distance(fs::directory_iterator(mnt), fs::directory_iterator()), 1);
    fs::remove(file);
  }
  ::umount(mnt.c_str());
}

// A kill in the middle of writing 1 M entries: the file is wholly the old
// or wholly the new content, and the next write leaves no temporary file.
TEST_F(FileFaults, KillDuringAWrite) {
  JwwSetFileIo(nullptr);
  PutOld();
  const int count = 1000000;
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    JwwOutTarget(path_);
    for (int k = 0; k < count; ++k) JwwOut("1 1000." + std::to_string(k) + " 30 1000");
    JwwWriteFile(path_);
    ::_exit(0);
  }
  // Until the temporary file has a few MB in it.
  for (int tries = 0; tries < 20000; ++tries) {
    std::uintmax_t size = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().extension() == ".tmp") size = e.file_size();
    }
    if (size > (std::uintmax_t{4} << 20)) break;
    ::usleep(500);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string holds = Get(path_);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(holds, kOld);
    EXPECT_EQ(Names().size(), 2u);  // the temporary file of the killed run
  } else {                          // it finished first: all of it
    const std::string last = "1 1000." + std::to_string(count - 1) + " 30 1000\r\n";
    EXPECT_EQ(holds.substr(0, 18), "1 1000.0 30 1000\r\n");
    ASSERT_GT(holds.size(), last.size());
    EXPECT_EQ(holds.substr(holds.size() - last.size()), last);
  }
  JwwOut("hd");
  ASSERT_TRUE(JwwWriteFile(path_));
  EXPECT_EQ(Get(path_), "hd\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"JWC_TEMP.TXT"});
}

#endif

}  // namespace
