// What every fuzz target shares: a silent front end whose program end unwinds back to the
// target, a clean back end for every input, and engine stand-ins that swallow what is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace pavlor::fuzz {

// Thrown by the front end when the back end ends the program (a fatal error is a valid outcome).
struct ProgramEnded {
    int status;
};

// Settings as shipped, but nothing started, saved or waited for; every module at its start.
void ResetForInput();

// Runs work; a program end inside it is caught and the state is cleaned up afterwards.
void RunGuarded(const std::function<void()>& work);

// The engines get stand-in processes whose writes vanish; removed by the next ResetForInput.
void InstallEngineStandIns();

// A read-only FILE over the bytes (the caller closes it, or hands it to a loader that does).
std::FILE* OpenBytes(const std::uint8_t* data, std::size_t size);

// Aborts when the game record's indices break their invariant.
void CheckRecordInvariant();

// Consumes bytes from the front of the input.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    std::string_view Rest() const { return {reinterpret_cast<const char*>(data_), size_}; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Calls each with every line of text (without its "\n"); a last unterminated line counts.
void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& each);

}  // namespace pavlor::fuzz
