// A clean program for every test: shipped settings, an empty game, no timers, no delayed event;
// and a clock that only moves when the test says so.
#pragma once

namespace pavlor::test {

// Settings as shipped, an empty record in the start position, every module's state at its start.
void ResetBackEndState();

// Replaces the clocks' time source while it lives.
class FakeTime {
  public:
    FakeTime();
    ~FakeTime();
    FakeTime(const FakeTime&) = delete;
    FakeTime& operator=(const FakeTime&) = delete;
    void Advance(long ms);
    static long long Now();

  private:
    static long long now;
};

}  // namespace pavlor::test
