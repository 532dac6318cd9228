// A whole exchange file, any bytes, through the program's job without a
// window: the reader, the attribute reset, the extend operation (the fixed
// side chosen by the input), the file writer; then the file written is read
// back and written again by the store writer.
//
// Checks: the store's invariants; the reader leaves the same store as each
// line handed to JwwParseLine, also with blocks small enough that the
// input's lines cross their edges; the operation gives what its steps give
// one after the other; the
// output list passes the entry and number checks; the file holds exactly
// the list, joined and ended as the format says ("hq" alone for an empty list); from a written
// selection, the entity records written by the operation, read back and written again, come out the
// same, and a second round gives the same again; a stop by the Escape key leaves nothing but the
// closing layer group and layer records.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/extend.h"
#include "fuzz_checks.h"
#include "fuzz_target.h"
#include "jww/JwwGaibu.h"
#include "jww/internal/batch_reader.h"
#include "jww/internal/file_io.h"
#include "tests/unit/store_dump.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, removed when the process ends. mkdtemp
// makes it with a name of its own, never one that is already there.
struct TTempDir {
  fs::path Dir;
  TTempDir() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (base / "jww-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();  // nowhere to work
    Dir = name;
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

const fs::path& Dir() {
  static TTempDir d;
  return d.Dir;
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Answers "down" at the n-th query, counted from 1; never when n is 0.
class TEscapeAt final : public TJwwKeys {
 public:
  explicit TEscapeAt(int n) : n_(n) {}
  bool EscapeDown() override { return ++calls_ == n_; }

 private:
  int n_;
  int calls_ = 0;
};

// Writes the output list to `file` and checks the file against the list.
std::vector<std::string> WriteAndCheck(const fs::path& file, std::string_view input) {
  std::vector<std::string> out = fuzz::OutEntries();
  fuzz::CheckEntries(out);
  FUZZ_CHECK(JwwWriteFile(file), "the exchange file could not be written", input);
  FUZZ_CHECK(ReadBytes(file) == fuzz::ExpectedFile(out), "the file does not hold the list", input);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Dir(), ec))
    FUZZ_CHECK(e.path().filename() == "JWC_TEMP.TXT" || e.path().filename() == "in.txt" ||
                   e.path().filename() == "canon.txt" || e.path().filename() == "again.txt",
               "the file writer left a file behind", e.path().filename().string());
  return out;
}

// Reads `file` into a fresh store and writes it with the store writer alone.
std::vector<std::string> ReadAndWriteAll(const fs::path& file, std::string_view input) {
  JwwInit();
  FUZZ_CHECK(JwwReadFile(file), "a file just written could not be read", input);
  fuzz::CheckStore();
  JwwResetAttr();
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
  std::vector<std::string> out = fuzz::OutEntries();
  fuzz::CheckEntries(out);
  return out;
}

std::size_t AfterHd(const std::vector<std::string>& out) {
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] == "hd") return i + 1;
  return out.size();
}

// The operation's steps written out one after the other: the curve, "bz",
// the five attribute records, the segment rule over every line record,
// "hd", the store writer. ExtendToCurve must give exactly this.
std::vector<std::string> SerialJob(const fs::path& in, int side) {
  JwwInit();
  JwwReadFile(in);
  JwwResetAttr();
  TExtendCurve curve;
  if (ExtendCurveOf(Jww, curve)) {
    ExtendLeadRecords();
    for (int32_t i = 0; i < Jww.LineCount; ++i) {
      TJwwLineEnds& l = Jww.Lines.Ends(i);
      ExtendSegment(curve, side, l.X1, l.Y1, l.X2, l.Y2);
    }
    JwwOut("hd");
    JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
  }
  std::vector<std::string> out = fuzz::OutEntries();
  JwwDone();
  return out;
}

// The job with one fixed side on `in`; then what it wrote is read back and
// written again, twice.
void RunAndReadBack(const fs::path& in, const fs::path& file, const fs::path& again, int side,
                    std::string_view input) {
  JwwInit();
  JwwReadFile(in);
  fuzz::CheckStore();
  JwwResetAttr();
  ExtendToCurve(side, nullptr);
  const std::vector<std::string> out1 = WriteAndCheck(file, input);
  JwwDone();
  FUZZ_CHECK_SAME(out1, SerialJob(in, side), "the operation differs from its steps", "");
  if (out1.empty()) return;  // no curve: "hq"

  const std::vector<std::string> out2 = ReadAndWriteAll(file, input);
  WriteAndCheck(again, input);
  JwwDone();
  const std::vector<std::string> part1 = fuzz::EntityPart(out1, AfterHd(out1));
  const std::vector<std::string> part2 = fuzz::EntityPart(out2);
  FUZZ_CHECK_SAME(part1, part2, "entity records change when read back and written", input);
  const std::vector<std::string> out3 = ReadAndWriteAll(again, input);
  JwwDone();
  FUZZ_CHECK_SAME(part2, fuzz::EntityPart(out3), "writing again changes the entity records", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fs::path in = Dir() / "in.txt";
  const fs::path file = Dir() / "JWC_TEMP.TXT";
  const fs::path canon = Dir() / "canon.txt";
  const fs::path again = Dir() / "again.txt";
  WriteBytes(in, input);

  // The selection as sent, through the store writer alone. What it writes
  // holds every number as a 15-digit text that reads back to itself; the
  // input may hold numbers that 15 digits do not keep, and a test against a
  // tolerance may turn out differently once they are written, so the
  // round trips below start from this file.
  JwwInit();
  JwwReadFile(in);
  fuzz::CheckStore();
  // Each line through JwwParseLine, and the reader with blocks small enough
  // that the input's lines cross their edges, must leave the very same store.
  const std::string read = store_dump::StoreDump();
  {
    JwwInit();
    JwwReadBlocks(
        in, JwwReadBlock, [](void*, std::string_view line) { JwwParseLine(line); }, nullptr);
    FUZZ_CHECK(store_dump::StoreDump() == read, "the reader differs from JwwParseLine", input);
    JwwInit();
    JwwReadBlocks(in, 1 + size % 61);
    FUZZ_CHECK(store_dump::StoreDump() == read, "small blocks give another store", input);
  }
  JwwResetAttr();
  JwwWriteAll(-1, -1, -1, -1, -1, -1, -1, 0, nullptr, nullptr);
  WriteAndCheck(canon, input);
  JwwDone();

  // One fixed side per input (the inputs' sizes spread them over both), so
  // that each run stays short.
  RunAndReadBack(canon, file, again, static_cast<int>(size % 2), input);

  // The job on the selection as sent, the Escape key down at the first or
  // the second check of the store writer: the list keeps at most the
  // closing layer group and layer records.
  TEscapeAt keys(static_cast<int>(size / 2 % 2) + 1);
  JwwInit();
  JwwReadFile(in);
  JwwResetAttr();
  ExtendToCurve(0, &keys);
  std::vector<std::string> stopped = fuzz::OutEntries();
  if (Jww.RefCount > static_cast<int32_t>(size / 2 % 2) * 100) {
    FUZZ_CHECK(stopped.size() <= 2, "a stopped write kept more than the closing records", input);
    for (const std::string& e : stopped)
      FUZZ_CHECK(e.rfind("lg", 0) == 0 || e.rfind("ly", 0) == 0,
                 "a stopped write kept an entity record", e);
  }
  WriteAndCheck(file, input);
  JwwDone();
  return 0;
}
