#include "posix_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace posix_terminal {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {

constexpr int kEditingLead = 224;
constexpr int kFunctionLead = 0;

// One byte from standard input: 1 when read, 0 at end or timeout, -1 on error.
int ReadByte(unsigned char& byte) {
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

// The bytes of an escape sequence arrive together; a lone Esc is followed by
// nothing within a tenth of a second.
std::string ReadEscapeTail(const termios& raw) {
  termios timed = raw;
  timed.c_cc[VMIN] = 0;
  timed.c_cc[VTIME] = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &timed);
  std::string tail;
  unsigned char byte = 0;
  while (tail.size() < 8 && ReadByte(byte) == 1) {
    tail += static_cast<char>(byte);
    const bool final_byte = tail.size() >= 2 && (byte == '~' || std::isalpha(byte)) &&
                            !(tail == "[[");
    if (final_byte) break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  return tail;
}

// A shell that repairs no terminal mode (dash) would leave the user at a raw
// terminal when a signal ends the program during a key wait. The handler is
// the one reader of this copy of the mode to put back, so it is global.
termios mode_before_raw{};

// The signals that end a program by default and can come from outside while
// a key is awaited (SIGINT too: a kill, since Ctrl+C is a key in raw mode).
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::size_t kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The dispositions found on entry, put back on leaving raw mode.
struct CaughtSignals {
  struct sigaction before[kEndingSignalCount];
  bool caught[kEndingSignalCount] = {};
};

void RestoreModeAndEnd(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &mode_before_raw);
  // Ended as the signal would end it: the parent sees the signal, not an exit.
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered as the handler returns
}

void CatchEndingSignals(const termios& original, CaughtSignals& caught) {
  mode_before_raw = original;
  struct sigaction restore {};
  restore.sa_handler = RestoreModeAndEnd;
  sigfillset(&restore.sa_mask);  // no second signal between the restore and the end
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    // An ignored signal (nohup, a background job) stays ignored.
    if (sigaction(kEndingSignals[i], nullptr, &caught.before[i]) != 0 ||
        caught.before[i].sa_handler == SIG_IGN) {
      continue;
    }
    caught.caught[i] = sigaction(kEndingSignals[i], &restore, nullptr) == 0;
  }
}

void ReleaseEndingSignals(const CaughtSignals& caught) {
  for (std::size_t i = 0; i < kEndingSignalCount; ++i) {
    if (caught.caught[i]) sigaction(kEndingSignals[i], &caught.before[i], nullptr);
  }
}

}  // namespace

bool DecodeEscapeSequence(const std::string& after_escape, int& lead, int& code) {
  struct Sequence {
    const char* bytes;
    int lead;
    int code;
  };
  static const Sequence kSequences[] = {
      {"[A", kEditingLead, 72},   {"[B", kEditingLead, 80},   {"[D", kEditingLead, 75},
      {"[C", kEditingLead, 77},   {"OA", kEditingLead, 72},   {"OB", kEditingLead, 80},
      {"OD", kEditingLead, 75},   {"OC", kEditingLead, 77},   {"[H", kEditingLead, 71},
      {"OH", kEditingLead, 71},   {"[1~", kEditingLead, 71},  {"[7~", kEditingLead, 71},
      {"[F", kEditingLead, 79},   {"OF", kEditingLead, 79},   {"[4~", kEditingLead, 79},
      {"[8~", kEditingLead, 79},  {"[5~", kEditingLead, 73},  {"[6~", kEditingLead, 81},
      {"[2~", kEditingLead, 82},  {"[3~", kEditingLead, 83},  {"OP", kFunctionLead, 59},
      {"OQ", kFunctionLead, 60},  {"OR", kFunctionLead, 61},  {"OS", kFunctionLead, 62},
      {"[11~", kFunctionLead, 59}, {"[12~", kFunctionLead, 60}, {"[13~", kFunctionLead, 61},
      {"[14~", kFunctionLead, 62}, {"[15~", kFunctionLead, 63}, {"[17~", kFunctionLead, 64},
      {"[18~", kFunctionLead, 65}, {"[19~", kFunctionLead, 66}, {"[20~", kFunctionLead, 67},
      {"[21~", kFunctionLead, 68}, {"[[A", kFunctionLead, 59}, {"[[B", kFunctionLead, 60},
      {"[[C", kFunctionLead, 61}, {"[[D", kFunctionLead, 62}, {"[[E", kFunctionLead, 63},
  };
  for (const Sequence& s : kSequences) {
    if (after_escape == s.bytes) {
      lead = s.lead;
      code = s.code;
      return true;
    }
  }
  return false;
}

int ReadTerminalKey(int& second) {
  second = -1;
  termios original{};
  if (tcgetattr(STDIN_FILENO, &original) != 0) return -1;
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  CaughtSignals caught;
  CatchEndingSignals(original, caught);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    ReleaseEndingSignals(caught);
    return -1;
  }

  unsigned char byte = 0;
  int key = ReadByte(byte) == 1 ? byte : -1;
  if (key == 27) {
    const std::string tail = ReadEscapeTail(raw);
    int lead = 0;
    int code = 0;
    if (!tail.empty() && DecodeEscapeSequence(tail, lead, code)) {
      key = lead;
      second = code;
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &original);
  ReleaseEndingSignals(caught);
  return key;
}

}  // namespace posix_terminal
