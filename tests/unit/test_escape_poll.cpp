// The Escape key's state for the store writer's checks: the first check
// after a click asks afresh, later checks give an answer at most 4 ms old
// again, and the server is waited for only when no such answer is at hand.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/escape_poll.h"

namespace {

using Clock = ui::TEscapePoll::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// A display server that takes the key's state when it receives a query and
// whose answer comes when the test says so.
struct FakeServer final : ui::TKeyQuery {
  bool Key = false;  // the key's state at the server
  bool Pending = false, Arrived = false, Answer = false;
  int Asks = 0, Waits = 0, Drops = 0;

  void Ask() override {
    ++Asks;
    Pending = true;
    Arrived = false;
    Answer = Key;
  }
  bool Poll(bool& down) override {
    if (!Pending || !Arrived) return false;
    Pending = false;
    down = Answer;
    return true;
  }
  bool Wait() override {
    ++Waits;
    Pending = false;
    return Answer;
  }
  void Drop() override {
    ++Drops;
    Pending = false;
  }
  void Arrive() { Arrived = Pending; }
};

const Clock::time_point kStart = Clock::time_point{} + std::chrono::seconds(1);

// What had happened before the click that starts the write (at kStart).
enum class Before { Nothing, AnswerJustGiven, QueryUnderWay, AnswerCame };

TEST(EscapePoll, FirstCheckAfterAClickAsksAfreshAndWaits) {
  struct Case {
    const char* What;
    Before Setup;
    int Drops;  // of a query under way at the click
  };
  const Case cases[] = {
      {"no check before", Before::Nothing, 0},
      {"an answer given 0.1 ms before", Before::AnswerJustGiven, 0},
      {"a query under way", Before::QueryUnderWay, 1},
      {"a query whose answer has come but was not taken", Before::AnswerCame, 1},
  };
  for (const Case& c : cases) {
    for (const bool click : {true, false}) {
      SCOPED_TRACE(std::string(c.What) + (click ? ", with the click" : ", without it"));
      FakeServer server;
      ui::TEscapePoll poll;
      if (c.Setup == Before::AnswerJustGiven) {
        EXPECT_FALSE(poll.Down(server, kStart - microseconds(100)));
      } else if (c.Setup != Before::Nothing) {
        // Up at checks 3 ms and 0.1 ms before; the second one asks again.
        EXPECT_FALSE(poll.Down(server, kStart - milliseconds(3)));
        EXPECT_FALSE(poll.Down(server, kStart - microseconds(100)));
        if (c.Setup == Before::AnswerCame) server.Arrive();
      }
      // The key goes down before the write's first check.
      server.Key = true;
      const int waits = server.Waits;
      if (click) poll.Forget(server);
      const bool down = poll.Down(server, kStart);
      if (click) {
        EXPECT_TRUE(down);
        EXPECT_EQ(server.Waits, waits + 1);
        EXPECT_EQ(server.Drops, c.Drops);
      } else if (c.Setup != Before::Nothing) {
        // What the click prevents: an answer from before it given again.
        EXPECT_FALSE(down);
      }
    }
  }
}

// A write of 400 ms, a check every 40 us, answers 150 us after the query:
// only the first check waits, a query goes out about every 2 ms, and the
// key going down is seen within 2.2 ms.
TEST(EscapePoll, AWriteWaitsOnlyAtItsFirstCheck) {
  FakeServer server;
  ui::TEscapePoll poll;
  poll.Forget(server);
  const auto keyDownAt = milliseconds(300);
  Clock::duration askedAt{}, seenAt{-1};
  int asks = 0;
  for (Clock::duration t{}; t < milliseconds(400); t += microseconds(40)) {
    if (t >= keyDownAt) server.Key = true;
    if (server.Pending && t - askedAt >= microseconds(150)) server.Arrive();
    if (poll.Down(server, kStart + t)) {
      seenAt = t;
      break;
    }
    if (server.Asks != asks) {
      asks = server.Asks;
      askedAt = t;
    }
  }
  EXPECT_EQ(server.Waits, 1);
  EXPECT_GE(seenAt, keyDownAt);
  EXPECT_LE(seenAt, keyDownAt + microseconds(2200));
  EXPECT_GE(server.Asks, 140);
  EXPECT_LE(server.Asks, 160);
  EXPECT_EQ(server.Drops, 0);
}

// A server whose answers do not come in time, and a query that cannot be
// sent without waiting (asked for only once the answer is 4 ms old): the
// check waits once the answer at hand is 4 ms old, so that no answer given
// is older and the key going down is seen within 4 ms.
TEST(EscapePoll, NoAnswerGivenIsOlderThanFourMilliseconds) {
  struct Case {
    const char* What;
    ui::TEscapePoll Poll;
    int Waits;
  };
  Case cases[] = {
      // Queries at 0, 4, 6.04, 8.08, 10.12 and 12.16 ms, each waited for
      // 2 ms after it went out.
      {"queries sent ahead", ui::TEscapePoll(), 6},
      // At 0, 4, 8 and 12 ms.
      {"queries that wait", ui::TEscapePoll(ui::TEscapePoll::kFresh), 4},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.What);
    FakeServer server;
    const auto keyDownAt = milliseconds(10);
    Clock::duration seenAt{-1};
    for (Clock::duration t{}; t < milliseconds(20); t += microseconds(40)) {
      if (t >= keyDownAt) server.Key = true;
      if (c.Poll.Down(server, kStart + t)) {
        seenAt = t;
        break;
      }
    }
    EXPECT_GE(seenAt, keyDownAt);
    EXPECT_LE(seenAt, keyDownAt + milliseconds(4));
    EXPECT_EQ(server.Waits, c.Waits);
  }
}

// Checks far apart: a query asked long ago is dropped, not waited for, so
// that its old answer is not taken for a fresh one.
TEST(EscapePoll, AQueryTooOldIsDroppedAndAskedAgain) {
  FakeServer server;
  ui::TEscapePoll poll;
  EXPECT_FALSE(poll.Down(server, kStart));
  EXPECT_FALSE(poll.Down(server, kStart + microseconds(2500)));  // asks, not answered
  server.Key = true;
  EXPECT_TRUE(poll.Down(server, kStart + milliseconds(60)));
  EXPECT_EQ(server.Drops, 1);
  EXPECT_EQ(server.Asks, 3);
  EXPECT_EQ(server.Waits, 2);
}

}  // namespace
