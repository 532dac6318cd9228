// The Escape key's state for the store writer's checks, without a wait for
// the display server at each check.
//
// The writer asks whether Escape is down every 100 entities, about every
// 40 microseconds. Asking the server and waiting for its answer at each
// check costs a round trip each time (10,000 of them on a million
// entities, more time than the writing itself on a loaded machine), and
// each wait puts the one thread to sleep until the server answers. So a
// check gives again an answer that was asked for less than kFresh ago;
// once the answer is kAsk old, the next query goes out without waiting,
// and a later check takes its answer when it has come. A check waits only
// when the answer it has is kFresh old and the next one has not come: an
// answer given is never older than kFresh, so the write still stops within
// a few milliseconds of the key going down.
//
// Forget() (a click on a button, OK among them) throws away the answer and
// any query still under way, so the first check of what the click starts
// asks afresh and waits: Escape held down when OK is pressed stops the
// write before its first entity.
#pragma once

#include <chrono>

namespace ui {

// The display server's key-state query in its two halves.
class TKeyQuery {
 public:
  virtual ~TKeyQuery() = default;
  // Sends a query of the key's state; does not wait.
  virtual void Ask() = 0;
  // The answer to the query asked, when it has come: true and `down` set;
  // false when it has not come yet. Does not wait.
  virtual bool Poll(bool& down) = 0;
  // The answer to the query asked, waiting for it: is the key down?
  virtual bool Wait() = 0;
  // The answer to the query asked is not wanted.
  virtual void Drop() = 0;
};

class TEscapePoll {
 public:
  using Clock = std::chrono::steady_clock;
  // An answer is given again while it was asked for less than this ago.
  static constexpr Clock::duration kFresh = std::chrono::milliseconds(4);
  // The next query goes out once the answer was asked for this long ago,
  // leaving the server the rest of kFresh to answer before a check waits.
  static constexpr Clock::duration kAsk = std::chrono::milliseconds(2);

  TEscapePoll() = default;
  // A query that cannot be sent without waiting for its answer (Ask does
  // nothing, Wait asks) is asked for only once the answer is kFresh old:
  // `ask` = kFresh.
  explicit TEscapePoll(Clock::duration ask) : ask_(ask) {}

  // Is Escape down, as the server last answered at most kFresh before now?
  bool Down(TKeyQuery& query, Clock::time_point now) {
    if (asked_) {
      bool down = false;
      if (query.Poll(down)) Take(down);
    }
    const bool stale = !known_ || now - readAt_ >= kFresh;
    if (asked_ && stale && now - askedAt_ >= kFresh) {
      // Its answer would be too old as well when it comes.
      query.Drop();
      asked_ = false;
    }
    if (!asked_ && (stale || now - readAt_ >= ask_)) {
      query.Ask();
      asked_ = true;
      askedAt_ = now;
    }
    if (stale) Take(query.Wait());
    return down_;
  }

  // The next check asks afresh and waits for the answer.
  void Forget(TKeyQuery& query) {
    if (asked_) query.Drop();
    asked_ = false;
    known_ = false;
  }

 private:
  // The answer to the query asked at askedAt_.
  void Take(bool down) {
    down_ = down;
    known_ = true;
    readAt_ = askedAt_;
    asked_ = false;
  }

  Clock::duration ask_ = kAsk;
  bool known_ = false;  // down_ holds an answer
  bool down_ = false;
  bool asked_ = false;  // a query is under way
  Clock::time_point readAt_{};
  Clock::time_point askedAt_{};
};

}  // namespace ui
