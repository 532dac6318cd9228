// The reader of a large exchange file, on several threads.
//
// The file is read in blocks, cut after their last LF into batches of whole
// lines; worker threads read the next batch while there is room for one,
// and otherwise take the batches in order, split every line into tokens
// where it lies and read every token as a real (a keyword or a text fails
// at its first bytes, so reading them all costs little). The calling thread
// takes the batches back in file order and applies the record rules to the
// tokens and reals found: the rules carry attributes, polyline and dimension
// state and defaults from line to line, so they run on one thread and in
// file order. While the next batch is not done, the calling thread
// tokenizes the oldest waiting batch itself, or reads one.
//
// The rules of the file are those of JwwReadLines: lines end at LF or CR LF,
// a lone CR is dropped, 0x1A ends the file, a line may be of any length, and
// a read that fails keeps every line completed before it and loses the one
// it cut. A line longer than a batch grows its batch and is split by the
// calling thread, as are the lines of a batch whose token lists are full.
//
// Memory: a few batches in flight, each with its lists of tokens, all freed
// when the file is read; a long line costs its own size and the growth of
// its batch, no copy.
#include "batch_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "MyFunc.h"
#include "file_io.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPad = JwwTokenPad;
constexpr std::size_t kMaxBatch = std::size_t{1} << 30;  // token offsets are 32 bits
// Beyond about five workers the calling thread's rules are the limit.
constexpr int kMaxWorkers = 5;

TJwwReadTuning Tuning;

// One token of a tokenized batch: where its bytes are in the batch, and its
// value as a real.
struct TTok {
  uint32_t Off;
  uint32_t Len;
  double Real;
};

// The rules a line may skip, as its tokenizer found.
enum : uint16_t {
  kAnyRule,      // tried against every rule
  kSegmentOnly,  // a plain line segment (JwwPlainSegment)
  kEntityOnly,   // an entity keyword (JwwEntityKeyword): no header rule
};

// One line of a tokenized batch: its first token and its token count, and
// the rules it may skip.
struct TLine {
  uint32_t First;
  uint16_t N;
  uint16_t Rules;
};

uint16_t RulesOf(const TJwwTokens& t) {
  if (JwwPlainSegment(t)) return kSegmentOnly;
  if (JwwEntityKeyword(t)) return kEntityOnly;
  return kAnyRule;
}

enum class TState { Free, Filled, Taken, Ready };

// Aligned to a cache line: each batch is written by its own thread.
struct alignas(64) TBatch {
  std::unique_ptr<char[]> Buf;  // Cap + kPad bytes
  std::size_t Cap = 0;
  std::size_t Size = 0;  // whole lines; only the last batch may end without LF
  bool Long = false;     // grown for a line longer than a batch: split by the caller
  TState State = TState::Free;

  // Filled by the thread that tokenizes the batch.
  std::unique_ptr<TLine[]> Lines;
  std::unique_ptr<TTok[]> Toks;
  uint32_t LineCap = 0, LineCount = 0;
  uint32_t TokCap = 0, TokCount = 0;
  std::size_t Done = 0;  // bytes whose lines are in Lines; the caller splits the rest
};

// Calls f(line, n) for each line in [p, e), in order. A line ends at an LF
// or at e, which is then a control byte. The line comes without its CRs (a
// CR before the LF belongs to the line end, any other is dropped: the kept
// bytes move down over it, and the CRs gather at the line's end), so
// line[n] is a control byte, as the tokenizer needs, and a line handed on
// again gives the same bytes. f returns false to stop before taking the
// line; the result is the start of the first line not taken.
template <class F>
char* ForEachLine(char* p, char* const e, F&& f) {
  while (p < e) {
    auto* const lf = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
    char* const end = lf != nullptr ? lf : e;
    auto* const cr = static_cast<char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    std::size_t n = static_cast<std::size_t>(end - p);
    if (cr == nullptr) {
      // no CR: the line as it is
    } else if (lf != nullptr && cr == end - 1) {
      n = static_cast<std::size_t>(cr - p);  // CR LF
    } else {
      // Lone CRs: every CR of the line is dropped.
      char* w = cr;
      for (char* r = cr; r < end; ++r) {
        if (*r != '\r') *w++ = *r;
      }
      n = static_cast<std::size_t>(w - p);
      while (w < end) *w++ = '\r';
    }
    if (!f(p, n)) return p;
    p = lf != nullptr ? lf + 1 : e;
  }
  return p;
}

// Splits every line of a batch into tokens and reads their reals, until the
// lists are full. Allocates nothing and throws nothing.
void TokenizeBatch(TBatch& b) noexcept {
  // The counts live in locals until the end: the batches lie side by side,
  // and a count written per line would make the threads fight over them.
  uint32_t lineCount = 0;
  uint32_t tokCount = 0;
  const uint32_t lineCap = b.LineCap;
  const uint32_t tokCap = b.TokCap;
  TLine* const lines = b.Lines.get();
  TTok* const toks = b.Toks.get();
  char* const base = b.Buf.get();
  const char* stop = base;
  if (!b.Long) {
    TJwwTokens t;
    stop = ForEachLine(base, base + b.Size, [&](char* line, std::size_t n) {
      // Room for the most tokens a line can have, checked before the line is
      // split: splitting moves its bytes.
      if (lineCount == lineCap || tokCap - tokCount < JwwMaxTokens) return false;
      JwwTokenizeReals(line, n, t);
      if (t.N == 1 && t.T[1].empty()) return true;  // an empty line does nothing
      lines[lineCount++] = TLine{tokCount, static_cast<uint16_t>(t.N), RulesOf(t)};
      TTok* tok = toks + tokCount;
      for (int k = 1; k <= t.N; ++k, ++tok) {
        const std::string_view s = t.T[k];
        tok->Off = static_cast<uint32_t>(s.data() - base);
        tok->Len = static_cast<uint32_t>(s.size());
        tok->Real = t.R[k];
      }
      tokCount += static_cast<uint32_t>(t.N);
      return true;
    });
  }
  b.LineCount = lineCount;
  b.TokCount = tokCount;
  b.Done = static_cast<std::size_t>(stop - base);
}

void ApplyRules(const TJwwTokens& t) {
  if (!JwwHeaderRecord(t)) JwwEntityRecord(t);
}

// Applies the record rules to a tokenized batch, line by line, then splits
// and applies the lines that its tokenizer left.
void ApplyBatch(TBatch& b, TJwwTokens& t) {
  char* const base = b.Buf.get();
  for (uint32_t i = 0; i < b.LineCount; ++i) {
    const TLine line = b.Lines[i];
    if (line.Rules == kSegmentOnly) {
      const TTok* tok = &b.Toks[line.First];
      JwwSegmentRecord(tok[0].Real, tok[1].Real, tok[2].Real, tok[3].Real);
      continue;
    }
    const int before = t.N;
    const int n = static_cast<int>(line.N);
    const TTok* tok = &b.Toks[line.First];
    t.N = n;
    for (int k = 1; k <= n; ++k, ++tok) {
      t.T[k] = std::string_view(base + tok->Off, tok->Len);
      t.R[k] = tok->Real;
    }
    for (int k = n + 1; k <= before; ++k) {
      t.T[k] = std::string_view();
      t.R[k] = 0;
    }
    if (line.Rules == kEntityOnly) {
      JwwEntityRecord(t);
    } else {
      ApplyRules(t);
    }
  }
  if (b.Done < b.Size) {
    ForEachLine(base + b.Done, base + b.Size, [&](char* line, std::size_t n) {
      JwwTokenizeReals(line, n, t);
      if (t.N == 1 && t.T[1].empty()) return true;
      ApplyRules(t);
      return true;
    });
  }
}

// The last LF in [p, e), or null.
const char* LastLf(const char* p, const char* e) {
  while (e > p) {
    --e;
    if (*e == '\n') return e;
  }
  return nullptr;
}

class TBatchReader {
 public:
  TBatchReader(TJwwFileIo& io, const TJwwReadTuning& tuning) : io_(io) {
    batch_ = std::clamp<std::size_t>(tuning.BatchSize, 1, kMaxBatch);
    int workers = tuning.Workers;
    if (workers <= 0) {
      const unsigned cores = std::thread::hardware_concurrency();
      workers = cores >= 2 ? std::min<int>(static_cast<int>(cores) - 1, kMaxWorkers) : 1;
    }
    workers_ = workers;
    // Each worker has a batch in hand, the caller one it applies, and one
    // more is ready or being read.
    slots_.resize(static_cast<std::size_t>(workers) + 2);
  }
  ~TBatchReader() { Stop(); }
  TBatchReader(const TBatchReader&) = delete;
  TBatchReader& operator=(const TBatchReader&) = delete;

  // Reads and applies the whole file; false when a read failed.
  bool Run() {
    for (int i = 0; i < workers_; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (...) {
        break;  // fewer workers; the calling thread can do it all alone
      }
    }
    TJwwTokens t;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      TBatch& b = slots_[static_cast<std::size_t>(applied_ % slots_.size())];
      // Waits for the next batch in file order, doing what it can meanwhile.
      if (applied_ < published_ && b.State == TState::Ready) {
        lock.unlock();
        ApplyBatch(b, t);
        lock.lock();
        Release(b);
        continue;
      }
      if (end_ && applied_ == published_) break;
      if (taken_ < published_) {
        TokenizeNext(lock);
      } else if (CanRead()) {
        ReadNext(lock);
      } else {
        callerWaits_ = true;
        ready_.wait(lock);
        callerWaits_ = false;
      }
    }
    return !failed_;
  }

 private:
  // The mutex is held by the caller of these.

  bool CanRead() const { return !end_ && !reading_ && published_ - applied_ < slots_.size(); }

  void WakeWorker() {
    if (workersWaiting_ != 0) work_.notify_one();
  }
  void WakeCaller() {
    if (callerWaits_) ready_.notify_one();
  }

  // The worker threads' loop until Stop: read the next batch while there
  // is room for one, else tokenize the oldest batch that nobody took.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (CanRead()) {
        ReadNext(lock);
      } else if (taken_ < published_) {
        TokenizeNext(lock);
      } else {
        ++workersWaiting_;
        work_.wait(lock);
        --workersWaiting_;
      }
    }
  }

  // Fills the next free slot from the file outside the lock; one thread at
  // a time reads.
  void ReadNext(std::unique_lock<std::mutex>& lock) {
    reading_ = true;
    TBatch& b = slots_[static_cast<std::size_t>(published_ % slots_.size())];
    lock.unlock();
    try {
      Fill(b);
    } catch (...) {
      // Out of memory for a long line: the lines before it still count.
      readEnd_ = true;
      readFailed_ = true;
      const char* lf = b.Buf != nullptr ? LastLf(b.Buf.get(), b.Buf.get() + b.Size) : nullptr;
      b.Size = lf != nullptr ? static_cast<std::size_t>(lf + 1 - b.Buf.get()) : 0;
      if (b.Size != 0) std::memset(b.Buf.get() + b.Size, 0, kPad);
    }
    lock.lock();
    reading_ = false;
    if (b.Size != 0) {
      b.State = TState::Filled;
      ++published_;
      // One to tokenize it, one to read the next.
      if (workersWaiting_ != 0) work_.notify_all();
    }
    end_ = readEnd_;
    failed_ = readFailed_;
    WakeCaller();
  }

  // Takes the oldest waiting batch and tokenizes it outside the lock.
  void TokenizeNext(std::unique_lock<std::mutex>& lock) {
    TBatch& b = slots_[static_cast<std::size_t>(taken_ % slots_.size())];
    ++taken_;
    b.State = TState::Taken;
    lock.unlock();
    TokenizeBatch(b);
    lock.lock();
    b.State = TState::Ready;
    WakeCaller();
  }

  // The caller is done with `b`, the oldest batch: its slot is free.
  void Release(TBatch& b) {
    if (b.Cap > batch_) {
      // A long line's batch goes back to the common size.
      b.Buf.reset();
      b.Cap = 0;
    }
    b.State = TState::Free;
    ++applied_;
    WakeWorker();
  }

  void Stop() noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_all();
    for (std::thread& th : threads_) th.join();
    threads_.clear();
  }

  // Gives `b` room for at least `size` bytes and its pad, keeping the first
  // `keep` bytes.
  static void Reserve(TBatch& b, std::size_t size, std::size_t keep) {
    if (b.Buf != nullptr && b.Cap >= size) return;
    auto buf = std::make_unique_for_overwrite<char[]>(size + kPad);
    if (keep != 0) std::memcpy(buf.get(), b.Buf.get(), keep);
    b.Buf = std::move(buf);
    b.Cap = size;
  }

  // Reads the next batch into `b`: the line begun by the last one, then
  // blocks up to the batch's size, cut after the last LF. A line longer than
  // the batch grows it until its LF. Sets readEnd_ at the end of the file,
  // at 0x1A or at a failed read, which also loses the line it cut. Only the
  // thread that reads touches the file, carry_ and the read flags.
  void Fill(TBatch& b) {
    b.Size = 0;
    b.Long = false;
    Reserve(b, std::max(batch_, carry_.size()), 0);
    if (b.Lines == nullptr) {
      b.LineCap = static_cast<uint32_t>(batch_ / 16 + 1);
      b.TokCap = static_cast<uint32_t>(batch_ / 6 + JwwMaxTokens);
      b.Lines = std::make_unique_for_overwrite<TLine[]>(b.LineCap);
      b.Toks = std::make_unique_for_overwrite<TTok[]>(b.TokCap);
    }
    if (!carry_.empty()) {
      std::memcpy(b.Buf.get(), carry_.data(), carry_.size());
      b.Size = carry_.size();
      carry_.clear();
      if (b.Size > batch_) b.Long = true;
    }
    std::size_t scanned = b.Size;  // [0, scanned) holds no LF
    for (;;) {
      if (b.Size == b.Cap) {
        char* const base = b.Buf.get();
        if (std::memchr(base + scanned, '\n', b.Size - scanned) != nullptr) {
          const char* lf = LastLf(base + scanned, base + b.Size);
          carry_.assign(lf + 1, static_cast<std::size_t>(base + b.Size - (lf + 1)));
          b.Size = static_cast<std::size_t>(lf + 1 - base);
          break;
        }
        // One line fills the whole batch: the batch grows until its end.
        scanned = b.Size;
        Reserve(b, b.Cap * 2, b.Size);
        b.Long = true;
      }
      char* const at = b.Buf.get() + b.Size;
      const std::size_t room = b.Cap - b.Size;
      std::size_t got = 0;
      const bool read = io_.Read(at, room, got);
      if (got > room) got = room;
      bool last = !read || got == 0;
      if (const void* sub = std::memchr(at, 0x1A, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(sub) - at);
        last = true;
      }
      b.Size += got;
      if (last) {
        readEnd_ = true;
        if (!read) {
          // The line that the failed read cut is lost.
          readFailed_ = true;
          const char* lf = LastLf(b.Buf.get(), b.Buf.get() + b.Size);
          b.Size = lf != nullptr ? static_cast<std::size_t>(lf + 1 - b.Buf.get()) : 0;
        }
        break;
      }
    }
    std::memset(b.Buf.get() + b.Size, 0, kPad);
  }

  TJwwFileIo& io_;
  std::size_t batch_ = 0;
  int workers_ = 0;
  std::vector<TBatch> slots_;

  // The reading thread's own.
  std::string carry_;  // the start of a line that the last batch did not end
  bool readEnd_ = false;
  bool readFailed_ = false;

  std::mutex mutex_;
  std::condition_variable work_;   // for the workers: a batch or a slot is free, or stop
  std::condition_variable ready_;  // for the caller: a batch was tokenized, or the file ended
  std::uint64_t published_ = 0;    // batches read, in file order
  std::uint64_t taken_ = 0;        // batches a thread took to tokenize
  std::uint64_t applied_ = 0;      // batches applied and freed by the caller
  bool reading_ = false;           // a thread is reading the file
  bool end_ = false;               // nothing more to read
  bool failed_ = false;            // a read failed
  bool stop_ = false;
  int workersWaiting_ = 0;
  bool callerWaits_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

TJwwReadTuning JwwReadTuning() {
  return Tuning;
}

void JwwSetReadTuning(const TJwwReadTuning& tuning) {
  Tuning = tuning;
}

bool JwwReadBatches(const fs::path& path, const TJwwReadTuning& tuning) {
  TJwwFileIo& io = JwwFileIo();
  if (!io.Exists(path)) return false;
  if (!io.OpenRead(path)) return false;
  bool ok = false;
  try {
    TBatchReader reader(io, tuning);
    ok = reader.Run();
  } catch (...) {
    ok = false;
  }
  io.CloseRead();
  return ok;
}
