// The print path behind the entry points: piece mode, the print lock, per-thread error texts,
// the one-time initialisation and the small entries.
#include "barcode/frontend/print_path.h"

#include <gtest/gtest.h>

#include <barrier>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "barcode/frontend/defaults.h"
#include "common/log.h"
#include "frontend_test_support.h"

namespace {

using namespace frontend_test;

class PrintPath : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveProfiles();
    CloseLogFile();
    ResetPrintPathForTesting();
    page_ = MakePage(300);
  }
  void TearDown() override { ResetPrintPathForTesting(); }

  int Print(const std::string& text) {
    Request r(text);
    int result = BarcodePrint(page_.get(), &r.item);
    error_ = r.ErrorText();
    return result;
  }

  PageDC page_;
  RecordingPrintStep step_;
  std::string error_;
};

// Every transition of piece mode; the commands that reach the interpreter are listed.
TEST_F(PrintPath, PieceMode) {
  struct Step {
    const char* text;
    int result;
    const char* printed;  // command handed to the interpreter, null when none
    const char* error;    // start of the error text, null when not checked
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"off: the marker means nothing", {{"C=25I,d=1&+ConT+&", 1, "C=25I,d=1&+ConT+&", ""}}},
      {"leading % switches on, rest is whole", {{"%C=25I,d=123", 1, "C=25I,d=123", ""}}},
      {"first and last piece",
       {{"%C=25I,B=0,&+ConT+&", 1, nullptr, nullptr}, {"&H=20,d=12345", 1, "C=25I,B=0,H=20,d=12345", ""}}},
      {"middle pieces",
       {{"%C=25I,&+ConT+&", 1, nullptr, nullptr},
        {"&KB=3,&+ConT+&", 1, nullptr, nullptr},
        {"&&+ConT+&", 1, nullptr, nullptr},
        {"%&d=1", 1, "C=25I,KB=3,d=1", ""}}},
      {"the marker alone is an empty middle piece",
       {{"%C=25I,&+ConT+&", 1, nullptr, nullptr}, {"&+ConT+&", 1, nullptr, nullptr}, {"&d=1", 1, "C=25I,d=1", ""}}},
      {"an empty first piece leaves nothing pending",
       {{"%&+ConT+&", 1, nullptr, nullptr}, {"C=25I,d=1", 1, "C=25I,d=1", ""}}},
      {"a whole command while one is pending",
       {{"%C=25I,&+ConT+&", 1, nullptr, nullptr},
        {"C=25I,d=1", 0, nullptr, "received incomplete command via data channel: C=25I,d=1\n"},
        {"&d=1", 0, "&d=1", "Unknown option '&'"}}},
      {"a single & while one is pending",
       {{"%C=25I,&+ConT+&", 1, nullptr, nullptr},
        {"&", 0, nullptr, "received incomplete command via data channel: &\n"}}},
      {"piece mode stays on: an 8-byte marker text starts an empty command",
       {{"%C=25I,d=1", 1, "C=25I,d=1", ""}, {"X=1,&+ConT+&", 1, nullptr, nullptr}, {"&d=2", 1, "X=1,d=2", ""}}},
  };
  for (const Case& c : cases) {
    ResetPrintPathForTesting();
    for (const Step& s : c.steps) {
      step_.Clear();
      EXPECT_EQ(Print(s.text), s.result) << c.name << ": " << s.text << ": " << error_;
      if (s.printed) {
        ASSERT_EQ(step_.Calls().size() + (s.result == 0 ? 1u : 0u), 1u) << c.name << ": " << s.text;
        if (!step_.Calls().empty()) {
          EXPECT_EQ(step_.Calls()[0].command, s.printed) << c.name;
        }
      } else {
        EXPECT_TRUE(step_.Calls().empty()) << c.name << ": " << s.text;
      }
      if (s.error) {
        EXPECT_EQ(error_.substr(0, std::string(s.error).size()), s.error) << c.name << ": " << s.text;
      }
    }
  }
}

TEST_F(PrintPath, CommandsLongerThanTheLimitFail) {
  auto filler = [](size_t n) { return "I=" + std::string(n - 3, 'x') + ","; };
  // Exactly 3000 bytes assembled: printed.
  std::string head = filler(1500), tail = filler(1500 - 3) + "d=1";
  ASSERT_EQ(head.size() + tail.size(), 3000u);
  EXPECT_EQ(Print("%" + head + "&+ConT+&"), 1);
  EXPECT_EQ(Print("&" + tail), 1) << error_;
  ASSERT_EQ(step_.Calls().size(), 1u);
  EXPECT_EQ(step_.Calls()[0].command.size(), 3000u);

  // 3500 bytes over several pieces: refused with a clear text, nothing printed, nothing left.
  step_.Clear();
  EXPECT_EQ(Print(filler(2000) + "&+ConT+&"), 1);
  EXPECT_EQ(Print("&" + filler(1000) + "&+ConT+&"), 1);
  EXPECT_EQ(Print("&" + filler(497) + "d=1"), 0);
  EXPECT_EQ(error_, "command received via data channel is longer than 3000 bytes\n");
  EXPECT_TRUE(step_.Calls().empty());
  EXPECT_EQ(Print("C=25I,d=1"), 1) << "no command is pending afterwards";

  // A thread that never finishes its command keeps at most the limit.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(Print((i ? "&" : "") + filler(1000) + "&+ConT+&"), 1);
  }
  char probe[kMaxCommandLength + 10];
  EXPECT_EQ(ChannelBufferGet(probe, sizeof probe, false), kMaxCommandLength);
  EXPECT_TRUE(ChannelBufferOverflowed());
}

TEST_F(PrintPath, BadRecordsFailCleanly) {
  EXPECT_EQ(BarcodePrint(page_.get(), nullptr), 0);
  EXPECT_EQ(BarcodePrintCB(page_.get(), nullptr, 1, 300, 300), 0);

  PrintRequestItem nullText{};
  nullText.textLength = 5;
  EXPECT_EQ(BarcodePrint(page_.get(), &nullText), 0);
  ASSERT_NE(nullText.errorText, nullptr);
  EXPECT_STREQ(nullText.errorText, "invalid request text (none, length 5)\n");

  Request negative("C=25I,d=1");
  negative.item.textLength = -1;
  EXPECT_EQ(BarcodePrint(page_.get(), &negative.item), 0);
  EXPECT_EQ(negative.ErrorText(), "invalid request text (given, length -1)\n");
  EXPECT_TRUE(step_.Calls().empty());

  // A null device context: a clean failure, not a crash.
  Request r("d=1");
  EXPECT_EQ(BarcodePrint(nullptr, &r.item), 0);
  EXPECT_EQ(r.ErrorText(), "no device context given with the request\n");
  EXPECT_EQ(BarcodePrintCB(nullptr, &r.item, 1, 300, 300), 0);
}

// A piece the path refuses (no text, a negative length, no device context) breaks the sequence
// like any other: the pending command goes, and the failure says so.
TEST_F(PrintPath, RefusedPieceDiscardsThePendingCommand) {
  enum Fault { kNoText, kNegativeLength, kNoDC };
  for (Fault fault : {kNoText, kNegativeLength, kNoDC}) {
    ResetPrintPathForTesting();
    step_.Clear();
    ASSERT_EQ(Print("%C=128,d=&+ConT+&"), 1);
    Request refused("&AB&+ConT+&");
    HDC dc = page_.get();
    if (fault == kNoText) refused.item.text = nullptr;
    if (fault == kNegativeLength) refused.item.textLength = -1;
    if (fault == kNoDC) dc = nullptr;
    EXPECT_EQ(BarcodePrint(dc, &refused.item), 0) << fault;
    EXPECT_NE(refused.ErrorText().find("; the command pending via data channel was discarded\n"), std::string::npos)
        << fault << ": " << refused.ErrorText();
    // The next piece continues nothing: "&CD" is a whole command, and not a valid one.
    EXPECT_EQ(Print("&CD"), 0) << fault;
    EXPECT_EQ(error_.rfind("Unknown option '&'", 0), 0u) << fault << ": " << error_;
    EXPECT_TRUE(step_.Calls().empty()) << fault << ": " << step_.Calls().at(0).command;
  }
  // Without a pending command the refusal reads as before.
  ResetPrintPathForTesting();
  Request plain("d=1");
  EXPECT_EQ(BarcodePrint(nullptr, &plain.item), 0);
  EXPECT_EQ(plain.ErrorText(), "no device context given with the request\n");
}

// Runs tasks on one thread of its own, so that the thread's pending command lives on between
// tasks.
class Worker {
 public:
  Worker() : thread_([this] { Run(); }) {}
  ~Worker() {
    Do([this] { done_ = true; });
    thread_.join();
  }
  void Do(std::function<void()> task) {
    std::packaged_task<void()> job(std::move(task));
    std::future<void> finished = job.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
    finished.get();
  }

 private:
  void Run() {
    while (!done_) {
      std::packaged_task<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  bool done_ = false;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<void()>> jobs_;
  std::thread thread_;
};

TEST_F(PrintPath, PiecesBelongToTheirThread) {
  Worker a, b;
  int result = -1;
  a.Do([&] { result = Print("%C=25I,&+ConT+&"); });
  EXPECT_EQ(result, 1);
  b.Do([&] { result = Print("C=39,&+ConT+&"); });
  EXPECT_EQ(result, 1);
  a.Do([&] { result = Print("&d=1"); });
  EXPECT_EQ(result, 1);
  b.Do([&] { result = Print("&d=2"); });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(step_.Calls().size(), 2u);
  EXPECT_EQ(step_.Calls()[0].command, "C=25I,d=1");
  EXPECT_EQ(step_.Calls()[1].command, "C=39,d=2");

  // A last piece from another thread is a whole command there; the first thread still waits.
  step_.Clear();
  a.Do([&] { result = Print("C=25I,&+ConT+&"); });
  b.Do([&] { result = Print("&d=3"); });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(step_.Calls().empty());
  a.Do([&] { result = Print("&d=4"); });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(step_.Calls().size(), 1u);
  EXPECT_EQ(step_.Calls()[0].command, "C=25I,d=4");
}

TEST_F(PrintPath, ConcurrentHostsKeepTheirCommandsApart) {
  constexpr int kThreads = 4, kCommands = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      PageDC page = MakePage(96);
      for (int i = 0; i < kCommands; ++i) {
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        const std::vector<std::string> pieces = {"%C=25I,&+ConT+&", "&KB=0,&+ConT+&", "&d=" + id};
        for (const std::string& piece : pieces) {
          Request r(piece);
          BarcodePrint(page.get(), &r.item);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::map<std::string, int> seen;
  for (const StepCall& c : step_.Calls()) ++seen[c.command];
  ASSERT_EQ(step_.Calls().size(), static_cast<size_t>(kThreads * kCommands));
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kCommands; ++i)
      EXPECT_EQ(seen["C=25I,KB=0,d=" + std::to_string(t) + "-" + std::to_string(i)], 1);
}

// More threads than a host usually runs: every thread finds its own text after all have
// printed, and once they have ended too.
TEST_F(PrintPath, ConcurrentThreadsKeepTheirOwnErrorTexts) {
  constexpr int kThreads = 48, kRounds = 3;
  std::barrier printed(kThreads), checked(kThreads);
  std::vector<std::string> seen(kThreads);
  std::vector<Request> last;
  for (int t = 0; t < kThreads; ++t) last.emplace_back("C=X" + std::to_string(t) + ",d=1");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      PageDC page = MakePage(96);
      for (int round = 0; round < kRounds; ++round) {
        Request& r = last[t];
        r = Request("C=X" + std::to_string(t) + "-" + std::to_string(round) + ",d=1");
        BarcodePrint(page.get(), &r.item);
        printed.arrive_and_wait();
        seen[t] = r.ErrorText();
        checked.arrive_and_wait();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    const std::string expected = "Barcode unknown: X" + std::to_string(t) + "-" + std::to_string(kRounds - 1) + "\n";
    EXPECT_EQ(seen[t], expected) << "while the threads ran";
    EXPECT_EQ(last[t].ErrorText(), expected) << "after the threads ended";
  }
}

TEST_F(PrintPath, ErrorTextBelongsToTheCallingThread) {
  Worker a, b;
  Request ra("C=XYZ,d=1"), rb("Q=1,d=1");
  a.Do([&] { BarcodePrint(page_.get(), &ra.item); });
  b.Do([&] { BarcodePrint(page_.get(), &rb.item); });
  EXPECT_EQ(ra.ErrorText(), "Barcode unknown: XYZ\n");
  EXPECT_EQ(rb.ErrorText(), "Unknown option 'Q' in command Q=1,d=1\n");
  // A piece stored by the thread leaves its text alone.
  Request piece("%C=25I,&+ConT+&");
  piece.item.errorText = ra.item.errorText;
  a.Do([&] { EXPECT_EQ(BarcodePrint(page_.get(), &piece.item), 1); });
  EXPECT_EQ(piece.ErrorText(), "Barcode unknown: XYZ\n");
  // Also when the host left a text of its own there: the very pointer stays.
  static const char kHostText[] = "host's own text";
  Request middle("&KB=3,&+ConT+&");
  middle.item.errorText = kHostText;
  a.Do([&] { EXPECT_EQ(BarcodePrint(page_.get(), &middle.item), 1); });
  EXPECT_EQ(middle.item.errorText, kHostText);
  Request last("&d=1");
  last.item.errorText = kHostText;
  a.Do([&] { EXPECT_EQ(BarcodePrint(page_.get(), &last.item), 1); });
  EXPECT_STREQ(last.item.errorText, "") << "a completed command sets the text";
}

TEST_F(PrintPath, SetDefaultsHoldsAcrossTheFirstPrint) {
  WriteWindowsFile("barcode.ini", "[BarCode]\nPRIV=1\nS1=2\nH=30\n");
  SetDefaultsRecord bad{};
  bad.structVersion = 3;
  bad.narrowBarWidth = 40;
  EXPECT_EQ(BarcodeSetDefaults(&bad), 0);
  bad.structVersion = 1;
  EXPECT_EQ(BarcodeSetDefaults(&bad), 0);
  EXPECT_EQ(BarcodeSetDefaults(nullptr), 0);
  EXPECT_EQ(TheDefaults().narrowBarWidth, 6) << "nothing changed";

  SetDefaultsRecord d{};
  d.structVersion = 2;
  d.narrowBarWidth = 12;
  d.checkDigit = 2;
  d.annotation = 3;
  d.widthMm = 10;
  d.heightMm = 5;
  d.symbologyId = 5;
  d.unused7[0] = 99;
  d.rotation = 1;
  d.pdfSecurity = 4;
  d.extraDotsPerSpace = 2;
  d.extraDotsPerBar = 4;
  d.barRatio = 30;
  EXPECT_EQ(BarcodeSetDefaults(&d), 1);
  EXPECT_EQ(Print("d=1"), 1) << error_;
  const StepCall& first = step_.Calls().at(0);
  EXPECT_EQ(first.request.narrowBarWidth, 6) << "12 reference dots, not the profile's 2";
  EXPECT_EQ(first.request.checkDigit, 2);
  EXPECT_EQ(first.request.annotation, 3);
  EXPECT_EQ(first.request.width, 118);
  EXPECT_EQ(first.request.height, 59);
  EXPECT_EQ(first.request.symbologyId, 5);
  EXPECT_EQ(first.options.rotation, 1);
  EXPECT_EQ(first.options.pdfSecurity, 4);
  EXPECT_EQ(first.options.extraDotsPerSpace, 1);
  EXPECT_EQ(first.options.extraDotsPerBar, 2);
  EXPECT_EQ(first.options.barRatio, 30);

  // A reload reads the profile again and replaces them.
  EXPECT_EQ(BarcodeReadDefaults(), 0);
  step_.Clear();
  EXPECT_EQ(Print("d=1"), 1);
  EXPECT_EQ(step_.Calls().at(0).request.narrowBarWidth, 1);
  EXPECT_EQ(step_.Calls().at(0).request.height, 354);
}

// The first print reads the profile; a reload must see what was written since, also in a file
// that did not exist then (as when the test program saves defaults and calls the reload entry).
TEST_F(PrintPath, ReloadSeesTheProfileWrittenSinceTheFirstPrint) {
  EXPECT_EQ(Print("C=25I,d=1"), 1) << error_;
  EXPECT_EQ(TheDefaults().narrowBarWidth, 6);
  WriteWindowsFile("win.ini", "[BarCode]\nS1=2\n");
  EXPECT_EQ(BarcodeReadDefaults(), 0);
  EXPECT_EQ(TheDefaults().narrowBarWidth, 2) << "win.ini, missing at the first print";
  WriteWindowsFile("barcode.ini", "[BarCode]\nPRIV=1\nS1=4\n");
  EXPECT_EQ(BarcodeReadDefaults(), 0);
  EXPECT_EQ(TheDefaults().narrowBarWidth, 4) << "barcode.ini, missing at the first print";
  WriteWindowsFile("barcode.ini", "[BarCode]\nPRIV=1\nS1=8\n");
  EXPECT_EQ(BarcodeReadDefaults(), 0);
  EXPECT_EQ(TheDefaults().narrowBarWidth, 8) << "barcode.ini changed";
}

// A host whose message box runs an event loop may print again from inside the prompt.
TEST_F(PrintPath, PrintingFromInsideThePromptDoesNotDeadlock) {
  static HDC page;
  static int nested;
  page = page_.get();
  nested = -1;
  MessageBoxHandler previous = SetMessageBoxHandler([](HWND, const char*, const char*, UINT) {
    Request inner("C=25I,d=2");
    nested = BarcodePrint(page, &inner.item);
    return IDOK;
  });
  EXPECT_EQ(Print("M=1,d=1"), 1) << error_;
  SetMessageBoxHandler(previous);
  EXPECT_EQ(nested, 1);
  ASSERT_EQ(step_.Calls().size(), 2u);
  EXPECT_EQ(step_.Calls()[0].command, "C=25I,d=2");
  EXPECT_EQ(step_.Calls()[1].command, "M=1,d=1");
}

// Here the library is no loaded module of its own, so keeping it loaded fails. On the first
// initialise of the process that failure comes before the log is set up and must still reach it.
TEST_F(PrintPath, PinFailureOnTheFirstInitIsLogged) {
  const std::string log = WindowsDir() + "/barcode-pin.log";
  std::remove(log.c_str());
  WriteWindowsFile("barcode.ini", "[BarCode]\nLogEnabled=1\nLogFile=" + log + "\n");
  char init[2000] = "NoTime";
  EXPECT_EQ(BarcodeInit(init, sizeof init), 1);
  CloseLogFile();
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Barcode library not pinned in memory: error "), std::string::npos) << text.str();
}

TEST_F(PrintPath, VersionEntries) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(BarcodeVersion(buffer, 4), 0);
  EXPECT_STREQ(buffer, "4.1");
  EXPECT_EQ(BarcodeVersion(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "4.1.3");
  EXPECT_EQ(BarcodeVersion(nullptr, 10), 0);
  EXPECT_EQ(BarcodeVersion(buffer, 0), 0);

  VersionInfoRecord* info = nullptr;
  EXPECT_EQ(BarcodeVInfo(&info), 1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->version, 2);
  EXPECT_STREQ(info->versionText, "4.1.3");
  EXPECT_EQ(info->build, 6900);
  EXPECT_EQ(info->featureWord, 0xC000u);
  EXPECT_EQ(BarcodeVInfo(nullptr), 0);
}

TEST_F(PrintPath, FirstPrintSetsUpOnceAndLogsTheBanner) {
  std::string log = WindowsDir() + "/barcode.log";
  WriteWindowsFile("barcode.ini", "[BarCode]\nLogEnabled=9\nLogFile=" + log + "\n");
  EXPECT_EQ(Print("d=1"), 1);
  EXPECT_EQ(Print("d=2"), 1);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  const std::string banner = "Quellor barcode library 4.1.3";
  ASSERT_NE(content.find(banner), std::string::npos) << content;
  EXPECT_EQ(content.find(banner, content.find(banner) + 1), std::string::npos) << "banner once";
  EXPECT_NE(content.find(">> Enter Quellor"), std::string::npos);
  EXPECT_NE(content.find("<< Leave Quellor, result = 1"), std::string::npos);
  CloseLogFile();

  char init[2000] = "NoTime";
  EXPECT_EQ(BarcodeInit(init, sizeof init), 1);
  EXPECT_EQ(std::string(init).find(banner), 0u) << init;
  char tiny[5] = "NoTi";
  EXPECT_EQ(BarcodeInit(tiny, sizeof tiny), 1);
  EXPECT_EQ(std::string(tiny), banner.substr(0, 4));
}

}  // namespace
