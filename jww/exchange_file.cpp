// The exchange file: a line applied to the record rules, the reader, the
// store's output list and the file writer.
#include <cstdint>
#include <memory>
#include <system_error>
#include <vector>

#include "batch_reader.h"
#include "file_io.h"
#include "geom/MyFunc.h"
#include "jww/JwwGaibu.h"
#include "record_rules.h"

namespace fs = std::filesystem;

namespace {

// The tokens of the line being parsed; reused from line to line, so that a
// line costs no allocation. Nothing in them lasts past the line.
std::string ParseScratch;
TJwwTokens ParseTokens;

}  // namespace

// ---------------------------------------------------------------------------
// A line

void JwwParseLine(std::string_view line) {
  JwwTokenize(line, ParseScratch, ParseTokens);
  if (ParseTokens.N == 1 && ParseTokens.T[1].empty()) return;
  JwwReadReals(ParseTokens);
  if (!JwwHeaderRecord(ParseTokens)) JwwEntityRecord(ParseTokens);
}

// ---------------------------------------------------------------------------
// Reader

namespace {
// Why the last read and the last write failed. Not the store's: the dialog
// asks for them after JwwDone has released the store.
TJwwFileError ReadError;
TJwwFileError WriteError;
}  // namespace

// Reads the file into the store. False when it is missing or a read failed;
// what was read before a failure stays in the store. The store is the same
// as when each line goes through JwwParseLine in turn.
bool JwwReadFile(const fs::path& path) {
  ReadError = {};
  TJwwFileIo& io = JwwFileIo();
  io.ClearError();
  // No file at all is no error (a directory is a file that cannot be read).
  if (!io.Exists(path)) {
    if (io.LastError()) ReadError = {path, io.LastError()};
    return false;
  }
  // The reader keeps every exception to itself and notes its reason.
  const bool ok = JwwReadBlocks(path);
  if (!ok) {
    const std::error_code why = io.LastError();
    ReadError = {path, why ? why : std::make_error_code(std::errc::io_error)};
  }
  return ok;
}

// ---------------------------------------------------------------------------
// The store's output list

// Appends one entry: the first 255 bytes of `text`, never splitting a
// two-byte character. Only a longer text needs the walk that finds the cut.
void JwwOut(std::string_view text) {
  Jww.Out.Append(text.size() <= JwwMaxEntry ? text : text.substr(0, JwwCutLength(text)));
}

void JwwClearOut() {
  Jww.Out.Clear();
}

int32_t JwwOutCount() {
  return Jww.Out.Count();
}

// ---------------------------------------------------------------------------
// Writer
//
// What the host finds afterwards is our whole answer, "hq", or no file,
// never its own selection and never a part, and nothing is ever written
// through a name we did not make. The order:
// 1. The answer goes into a new temporary file beside the exchange file,
//    created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW; CREATE_NEW), under a
//    name nobody can plant in advance: the exchange file's name, a dot,
//    16 random hexadecimal digits, ".tmp". A name taken by anything (a file,
//    a directory, a link, dangling or not) is passed over for another, up to
//    16 tries. With a target named (JwwOutTarget), the output list's blocks
//    go into this file as they fill, so that a large answer is never held
//    whole. The whole file is given the old file's permissions (POSIX),
//    closed, and then takes the exchange file's name by rename, which
//    replaces a file or a link itself, never a directory and never a link's
//    target.
// 2. A read-only exchange file (POSIX: no write permission for us, or none
//    at all; Windows: the read-only attribute) is a failure before anything
//    touches it: it keeps its content and its setting.
// 3. When step 1 fails and the whole answer is still held (nothing went to a
//    temporary file, or it could not even be made), the answer is written in
//    place: truncated and rewritten, never through a link and never into
//    one (a link there fails this step).
// 4. When that fails too, or the answer is gone with a failed temporary file
//    (it was streamed), the exchange file is removed: a file, or a link
//    itself, never a directory and never what a link leads to. Removing
//    needs no room on the disk and cannot leave a part behind.
// 5. When it cannot be removed, it is made "hq" in place, the host's "no
//    change". Should that fail as well, what is there stays: a read-only
//    file, a directory, or what the failed steps left.
// Steps 3 to 5 end the write as a failure unless step 3 put the whole
// answer in place. Every failure is reported (JwwWriteError): the exchange
// file and the system's reason of the step that failed first. The temporary
// file is removed on every failure. Before a temporary file is made, stale
// ones of ours beside the exchange file (a killed run's) are removed: plain
// files with a name of that pattern or the fixed name of earlier versions
// (the exchange file's name and ".tmp") only, never a link, a directory, or
// what a link leads to. Nothing else in the folder is read or changed.

namespace {

// A temporary file is copied to another in blocks of this size.
constexpr std::size_t kWriteBlock = std::size_t{1} << 18;
// Names tried for the temporary file before giving up.
constexpr int kTempNames = 16;
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::size_t kTempDigits = 16;

std::string HexDigits(std::uint64_t v) {
  std::string s(kTempDigits, '0');
  for (std::size_t k = kTempDigits; k-- > 0; v >>= 4) s[k] = "0123456789abcdef"[v & 15];
  return s;
}

// A name that a run of ours may have left beside `exchange`: the exchange
// file's name, a dot, 16 lower-case hexadecimal digits, ".tmp"; also the
// fixed name ".tmp" of earlier versions.
bool IsOurTemp(const fs::path& name, const fs::path& exchange) {
  using S = fs::path::string_type;
  const S& n = name.native();
  const S base = exchange.filename().native();
  const S end = fs::path(std::string(kTempEnd)).native();
  if (n.size() < base.size() + end.size() || n.compare(0, base.size(), base) != 0 ||
      n.compare(n.size() - end.size(), end.size(), end) != 0) {
    return false;
  }
  const std::size_t from = base.size();
  const std::size_t size = n.size() - base.size() - end.size();
  if (size == 0) return true;  // the fixed name of earlier versions
  if (size != 1 + kTempDigits || n[from] != '.') return false;
  for (std::size_t k = from + 1; k < from + size; ++k) {
    const auto c = n[k];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Removes stale temporary files of ours beside `exchange`.
void RemoveStaleTemps(TJwwFileIo& io, const fs::path& exchange) {
  const fs::path folder = exchange.parent_path();
  for (const fs::path& name : io.Names(folder)) {
    if (IsOurTemp(name, exchange)) io.RemoveRegular(folder / name);
  }
}

// Creates a new temporary file beside `exchange` and sets `temp` to it;
// false with the error of the last try.
bool MakeTemp(TJwwFileIo& io, const fs::path& exchange, fs::path& temp, TJwwFileError& error) {
  RemoveStaleTemps(io, exchange);
  for (int k = 0; k < kTempNames; ++k) {
    fs::path name = exchange;
    name += "." + HexDigits(io.Random()) + std::string(kTempEnd);
    io.ClearError();
    if (io.CreateNew(name)) {
      temp = std::move(name);
      return true;
    }
    error = {name, io.LastError()};
    if (io.LastError() != std::errc::file_exists) break;  // another name will not help
  }
  return false;
}

// The file of the output list being written while it fills.
struct TStream final : TJwwOutSink {
  fs::path Target;       // the exchange file it is meant for; empty: none named
  fs::path Temp;         // the temporary file, while it is open
  TJwwFileError Failed;  // a block could not be written: the entries are lost

  bool Take(const char* bytes, std::size_t size) override {
    try {
      TJwwFileIo& io = JwwFileIo();
      if (!Failed && Temp.empty()) {
        TJwwFileError error;
        if (!MakeTemp(io, Target, Temp, error)) return false;  // held; the end tries again
        // The answer to a selection is about as long as the selection
        // (re-formatted numbers, the records OK adds, a little more as a
        // rule): room for that much is set aside at once.
        io.Reserve(io.SizeHint(Target));
      }
      if (Failed) return true;  // dropped: the write fails at the end
      if (io.Write(bytes, size)) return true;
      Failed = {Temp, io.LastError()};
    } catch (...) {
      Failed = {Temp.empty() ? Target : Temp, std::make_error_code(std::errc::not_enough_memory)};
    }
    Discard();
    return true;
  }
  void Cleared() override {
    Discard();
    Failed = {};
  }
  // Closes and removes the temporary file.
  void Discard() {
    if (!Temp.empty()) {
      TJwwFileIo& io = JwwFileIo();
      io.CloseWrite();
      io.Remove(Temp);
      Temp.clear();
    }
  }
  // Carries what went to the temporary file over to a new one beside
  // `target`. False, with Failed set, when that fails.
  bool MoveTo(const fs::path& target) {
    TJwwFileIo& io = JwwFileIo();
    Target = target;
    if (Temp.empty() || Failed) return !Failed;
    fs::path next;
    TJwwFileError error;
    io.ClearError();
    if (!io.CloseWrite()) {
      error = {Temp, io.LastError()};
    } else if (MakeTemp(io, target, next, error)) {
      bool ok = io.OpenRead(Temp);
      if (ok) {
        const auto buf = std::make_unique_for_overwrite<char[]>(kWriteBlock);
        std::size_t got = 0;
        while ((ok = io.Read(buf.get(), kWriteBlock, got)) && got > 0) {
          if (!(ok = io.Write(buf.get(), got))) break;
        }
        io.CloseRead();
      }
      if (!ok) error = {next, io.LastError()};
      io.Remove(Temp);
      Temp = std::move(next);
      if (ok) return true;
    }
    Failed = error;
    Discard();
    return false;
  }
  // Ends the stream: no target, no file, the list held again.
  void End() {
    Discard();
    Failed = {};
    Target.clear();
    if (Jww.Out.Sink() == this) Jww.Out.SetSink(nullptr);
  }
};

// The file of the store's list: from JwwOutTarget to JwwWriteFile or
// JwwClearOut. Not in the store: it holds an open file of the file access.
TStream Stream;

// The user's read-only setting on `path`: true, with its error, when it is.
bool ReadOnly(TJwwFileIo& io, const fs::path& path, TJwwFileError& error) {
  io.ClearError();
  if (!io.ReadOnly(path)) return false;
  error = {path,
           io.LastError() ? io.LastError() : std::make_error_code(std::errc::permission_denied)};
  return true;
}

// Puts the closed temporary file `temp` in place of `path`, unless `path` is
// read-only. False with the error.
bool PutInPlace(TJwwFileIo& io, const fs::path& temp, const fs::path& path, TJwwFileError& error) {
  if (ReadOnly(io, path, error)) return false;
  io.ClearError();
  if (io.Rename(temp, path)) return true;
  error = {path, io.LastError()};
  return false;
}

// Writes the whole list, or "hq", to the file open for writing: the list's
// blocks are the file's bytes already. False when a write failed.
bool PutList(TJwwFileIo& io) {
  if (Jww.Out.Count() == 0) return io.Write("hq\r\n", 4);
  return Jww.Out.ForEachBlock([&](const char* p, std::size_t size) { return io.Write(p, size); });
}

// Steps 3 to 5 for `path` after the temporary file failed; `held`: the whole
// answer is still in the list. True when the answer is in place. A read-only
// file is left as it is, and that is the reason given in `error`.
bool Fallback(TJwwFileIo& io, const fs::path& path, bool held, TJwwFileError& error) {
  if (ReadOnly(io, path, error)) return false;
  if (held) {
    io.ClearError();
    if (io.OpenInPlace(path)) {
      bool ok = PutList(io) && io.Flush();
      ok = io.CloseWrite() && ok;
      if (ok) return true;
    }
  }
  if (io.Remove(path)) return false;
  if (io.OpenInPlace(path)) {
    if (io.Write("hq\r\n", 4)) io.Flush();
    io.CloseWrite();
  }
  return false;
}

bool WriteAnswer(TJwwFileIo& io, const fs::path& path) {
  TStream& s = Stream;
  TJwwFileError error;
  // Entries that went to a temporary file for another path go over to one
  // beside this path.
  if (s.Target != path) s.MoveTo(path);
  const bool streamed = !s.Temp.empty() || s.Failed;
  // Entries no longer held and not in our file: the answer is lost.
  if (Jww.Out.Gone() > 0 && !streamed) {
    s.End();
    WriteError = {path, std::make_error_code(std::errc::io_error)};
    Fallback(io, path, false, WriteError);
    return false;
  }
  if (s.Failed) {
    error = s.Failed;
  } else {
    fs::path temp = s.Temp;
    bool ok = true;
    if (temp.empty()) {
      ok = MakeTemp(io, path, temp, error);
      if (ok) s.Temp = temp;  // removed with the stream on failure
    }
    if (ok) {
      io.ClearError();
      ok = PutList(io) && io.Flush();
      if (ok) io.KeepPermissions(path);
      ok = io.CloseWrite() && ok;
      if (!ok) error = {temp, io.LastError()};
    }
    if (ok && PutInPlace(io, temp, path, error)) {
      s.Temp.clear();  // it is the exchange file now
      s.End();
      return true;
    }
  }
  s.End();  // closes and removes the temporary file
  WriteError = error;
  if (Fallback(io, path, !streamed, WriteError)) {
    WriteError = {};
    return true;
  }
  if (!WriteError) WriteError = {path, std::make_error_code(std::errc::io_error)};
  return false;
}

}  // namespace

const TJwwFileError& JwwReadError() {
  return ReadError;
}

const TJwwFileError& JwwWriteError() {
  return WriteError;
}

// Names the exchange file that the output list is meant for: from now on its
// full blocks are written, as they fill, to a new temporary file beside it,
// so that the whole list is never held. JwwClearOut starts over; a later
// JwwWriteFile of this path writes the rest and puts the file in place.
void JwwOutTarget(const fs::path& exchangeFile) {
  // What went to a file for another target goes over to one beside this.
  if (Stream.Target != exchangeFile) {
    try {
      Stream.MoveTo(exchangeFile);
    } catch (...) {
      Stream.Failed = {exchangeFile, std::make_error_code(std::errc::not_enough_memory)};
      Stream.Discard();
    }
  }
  Jww.Out.SetSink(&Stream);
}

// Writes the output list, or "hq" when it is empty, to `path`: into a new
// temporary file beside it, which then takes the name of `path`, so that the
// host finds our whole answer or its old file, never a part. True when the
// whole answer is in place. On failure (see JwwWriteError) `path` holds the
// whole answer, "hq", nothing, or, only when it is read-only or no file, what
// it held; a directory there is left alone; no temporary file remains.
bool JwwWriteFile(const fs::path& path) {
  WriteError = {};
  TJwwFileIo& io = JwwFileIo();
  bool ok = false;
  try {
    ok = WriteAnswer(io, path);
  } catch (...) {
    Stream.End();
    WriteError = {path, std::make_error_code(std::errc::not_enough_memory)};
    Fallback(io, path, false, WriteError);
  }
  // The error names the file the caller knows, whichever step failed: the
  // temporary file is gone by now.
  if (!ok) WriteError.Path = path;
  return ok;
}
