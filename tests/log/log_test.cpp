/*
 * Checks how log messages are formatted and how they travel from the LOG facade or the engine's
 * Debug log to listeners, the log file and the error dialog. The formatting tests are tables of
 * input and expected text. The others share a fixture with a temporary folder and a recorder, so a
 * message can be compared both as heard and as read back from disk. LOG keeps its state in
 * statics, so the fixture resets it on both sides of a test; a test then sets its flags, hook or
 * path and calls RegLogHander before it expects a file.
 */
#include "log/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "log/composite_format.h"
#include "log/log_to_file.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Regex source to be spliced into larger patterns. The closing colon and space belong to the
// stamp, so whatever follows it is the message alone.
const std::string kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: )";

// Points the persistent data path into a temporary folder of its own, so one test cannot read the
// log file of another. The recorder listens on any thread because several tests log from workers.
class LogTest : public test::EngineTest {
protected:
    LogTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        LOG::ResetForTests();
        Application::SetPersistentDataPath(dir_.str());
    }
    void TearDown() override {
        // Comes before the base class shuts the engine down. The flags are put back as well, since
        // tests switch on production mode and the dialog.
        LOG::ResetForTests();
        LOG::SetFlags(false, false);
        EngineTest::TearDown();
    }

    fs::path LogPath() const { return dir_ / "Log/output_log.txt"; }
    // Reads the file anew at each call, so it shows what has reached the disk so far, even while
    // the log is still open.
    std::string FileText() const { return test::ReadFile(LogPath()); }
    // getline gives no extra empty entry for a final newline, so the size of the result is the
    // number of lines written.
    std::vector<std::string> FileLines() const {
        std::vector<std::string> lines;
        std::istringstream in(FileText());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Lines of the file whose text (after the time stamp) is exactly `text`.
    int CountLines(const std::string& text) const {
        int n = 0;
        // The text is compared with the captured group as a plain string, so it needs no regex
        // escaping. A line with a tag before the stamp, or a continuation line without a stamp,
        // does not match and is not counted.
        const std::regex re("^" + kStamp + "(.*)$");
        for (const auto& line : FileLines()) {
            std::smatch m;
            if (std::regex_match(line, m, re) && m[1] == text) ++n;
        }
        return n;
    }
    // rfind from position 0 can match at the very start and nowhere else, which makes it a prefix
    // test.
    int CountHeardStartingWith(const std::string& prefix) const {
        int n = 0;
        for (const auto& h : heard_.entries())
            if (h.message.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    test::TempDir dir_;
    test::LogRecorder heard_{test::LogRecorder::From::AnyThread};
};

TEST(CompositeFormatTest, ReplacesPlaceholdersAndKeepsWhatItCannotUse) {
    // The third argument is six bytes in UTF-8 but two characters, and [{2,4}] expects two spaces
    // before it: widths count characters. A width smaller than the text, as in [{1,1}], cuts
    // nothing off.
    const std::vector<FormatArg> args = {"a", "bc", "中文"};
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"{0} {1}", "a bc"},
        {"{1}{0}{1}", "bcabc"},
        {"{{0}} {{{0}}}", "{0} {a}"},
        {"[{0,3}] [{0,-3}] [{2,4}]", "[  a] [a  ] [  中文]"},
        {"[{1,1}]", "[bc]"},
        {"{0:F2} {1 : x}", "a bc"},
        {"{0:a}}b} x", "a x"},
        {"{3} {99999999999999999999} {-1}", "{3} {99999999999999999999} {-1}"},
        {"{ 0} {x} {0,} {0,x} {0:{}", "{ 0} {x} {0,} {0,x} {0:{}"},
        {"{0,9999999999}", "{0,9999999999}"},
        {"open {0", "open {0"},
        {"{", "{"},
        {"}", "}"},
        {"a}b{", "a}b{"},
        {"{0:", "{0:"},
        {"", ""},
    };
    // Doubled braces stand for one literal brace, so {{{0}}} becomes an opening brace, the
    // argument and a closing brace. Inside a format part they are an escape too: {0:a}}b} ends at
    // its last brace and yields just "a". A placeholder that cannot be parsed, or whose index has
    // no argument, stays in the text as written.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatComposite(c.format, args), c.expected) << c.format;
    }
    EXPECT_EQ(FormatComposite("{0}", {}), "{0}");
    EXPECT_EQ(FormatComposite("{0}", {"{1}"}), "{1}") << "arguments are not formatted again";
}

TEST(CompositeFormatTest, NumbersTakeTheStandardNumericFormats) {
    // The width of a negative integer decides its hexadecimal text: -1 in 32 bits gives eight F
    // digits, while the default gives sixteen.
    const FormatArg int32Minus1 = FormatArg::Integer(-1, 32);
    const struct {
        FormatArg arg;
        const char* part;
        const char* expected;
    } cases[] = {
        // Integers, exactly.
        {FormatArg::Integer(7), "D3", "007"},
        {FormatArg::Integer(-7), "d3", "-007"},
        {FormatArg::Integer(12345), "D3", "12345"},
        {FormatArg::Integer(255), "X", "FF"},
        {FormatArg::Integer(255), "x4", "00ff"},
        {int32Minus1, "X", "FFFFFFFF"},
        {FormatArg::Integer(-1), "X", "FFFFFFFFFFFFFFFF"},
        {FormatArg::Unsigned(18446744073709551615ull), "D", "18446744073709551615"},
        {FormatArg::Integer(1234567), "N0", "1,234,567"},
        {FormatArg::Integer(-1234), "N", "-1,234.00"},
        {FormatArg::Integer(999), "N0", "999"},
        {FormatArg::Integer(5), "F2", "5.00"},
        {FormatArg::Integer(5), "F0", "5"},
        {FormatArg::Integer(12345), "E2", "1.23E+004"},
        {FormatArg::Integer(0), "E", "0.000000E+000"},
        {FormatArg::Integer(12345), "G2", "1.2E+04"},
        {FormatArg::Integer(12345), "G", "12345"},
        {FormatArg::Integer(1), "P0", "100 %"},
        // Doubles: 15 significant digits, then midpoints away from zero.
        {FormatArg::Number(1.5), "F2", "1.50"},
        {FormatArg::Number(0.125), "F2", "0.13"},
        {FormatArg::Number(2.675), "F2", "2.68"},
        {FormatArg::Number(9.995), "F2", "10.00"},
        {FormatArg::Number(-0.5), "F0", "-1"},
        {FormatArg::Number(0.4), "F0", "0"},
        {FormatArg::Number(-0.001), "F2", "0.00"},
        {FormatArg::Number(1e20), "F0", "100000000000000000000"},
        {FormatArg::Number(0.1), "F20", "0.10000000000000000000"},
        {FormatArg::Number(1234.5678), "N2", "1,234.57"},
        {FormatArg::Number(1234.5678), "n", "1,234.57"},
        {FormatArg::Number(1234.5678), "E2", "1.23E+003"},
        {FormatArg::Number(0.00012345), "e3", "1.235e-004"},
        {FormatArg::Number(1234.5678), "G6", "1234.57"},
        {FormatArg::Number(0.00001234), "G3", "1.23E-05"},
        {FormatArg::Number(0.0001234), "G3", "0.000123"},
        {FormatArg::Number(100.0), "G2", "1E+02"},
        {FormatArg::Number(0.1), "G17", "0.10000000000000001"},
        {FormatArg::Number(0.125), "P1", "12.5 %"},
        {FormatArg::Number(12.345), "P0", "1,235 %"},
        {FormatArg::Number(3.14159f), "F3", "3.142"},
        {FormatArg::Number(0.1f), "F9", "0.100000000"},
        // What a number cannot take, and texts, ignore the format.
        {FormatArg::Number(2.5), "D", "2.5"},
        {FormatArg::Number(2.5), "X2", "2.5"},
        {FormatArg::Number(std::nan("")), "F2", "NaN"},
        {FormatArg::Number(-std::numeric_limits<double>::infinity()), "N", "-Infinity"},
        {FormatArg::Number(1.5), "Z", "1.5"},
        {FormatArg::Number(1.5), "0.00", "1.5"},
        {FormatArg::Number(1.5), "F100", "1.5"},
        {FormatArg::Number(1.5), "C", "1.5"},
        {FormatArg("12"), "D4", "12"},
    };
    // The rounding rows need the two steps in their order. 2.675 is stored as slightly less than
    // that, so rounding it straight to two places would give 2.67; taken to 15 significant digits
    // it is 2.675 again, and the midpoint then goes up to 2.68. G17 asks for more digits than that
    // and shows the stored value, 0.10000000000000001.
    for (const auto& c : cases) {
        EXPECT_EQ(c.arg.Format(c.part), c.expected) << c.part << " -> " << c.expected;
        // The same part goes through a placeholder as well, so the parser has to hand over the
        // text between colon and brace unchanged.
        EXPECT_EQ(FormatComposite(std::string("{0:") + c.part + "}", {c.arg}), c.expected);
    }
    // Alignment applies to the formatted text.
    EXPECT_EQ(FormatComposite(
                  "[{0,8:F2}] [{1,-6:D2}] [{2,7:N0}]",
                  {FormatArg::Number(3.14159), FormatArg::Integer(5), FormatArg::Integer(-12345)}),
              "[    3.14] [05    ] [-12,345]");
}

TEST(CompositeFormatTest, NumbersReadLikeTheirShortestDecimal) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {1.5, "1.5"},
        {2.0, "2"},
        {-0.25, "-0.25"},
        {100.0, "100"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00012, "0.00012"},
        {1e-5, "1E-05"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.25e20, "1.25E+20"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {std::nan(""), "NaN"},
    };
    // Without a format a number takes the fewest digits that read back as the same double, which
    // is why 0.1 + 0.2 needs seventeen. The exponent form starts at 1E+15 on the large side, and
    // 0.0001 is still plain where 1e-5 is not.
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.expected) << c.expected;
    // A float is judged by its own precision. Widened to double first, 0.1f would read
    // 0.10000000149011612.
    EXPECT_EQ(FormatNumber(0.1f), "0.1");
    EXPECT_EQ(FormatNumber(3.14159f), "3.14159");
}

TEST_F(LogTest, FacadeFormatsArgumentsAndPassesBareTextUnchanged) {
    // The calls are kept as closures so that each argument reaches the facade with its own C++
    // type. The int -1 therefore prints as eight F digits, and 1.005, stored slightly below that
    // value, still rounds to 1.01. A failed Assert arrives with type Error, not Assert.
    const struct {
        std::function<void()> call;
        LogType type;
        const char* expected;
    } cases[] = {
        {[] { LOG::Log("{0} {1}", "a", 2); }, LogType::Log, "a 2"},
        {[] { LOG::Log("{0}|{1}|{2}|{3}", 1.5, 2.0, true, false); }, LogType::Log,
         "1.5|2|True|False"},
        {[] { LOG::Log("{0}/{1}/{2}/{3}", std::string("s"), std::string_view("v"), 'c', -7LL); },
         LogType::Log, "s/v/c/-7"},
        {[] { LOG::Warn("w {0}", 0.5f); }, LogType::Warning, "w 0.5"},
        {[] { LOG::Log("{0:F2}|{1:N0}|{2:D3}|{3,6:F1}|{4:X}", 1.005, 1234567, 7, 2.25f, -1); },
         LogType::Log, "1.01|1,234,567|007|   2.3|FFFFFFFF"},
        {[] { LOG::Error("System.Exception: bad {json} at {0}"); }, LogType::Error,
         "System.Exception: bad {json} at {0}"},
        {[] { LOG::Assert(false, "failed {0}", 3u); }, LogType::Error, "failed 3"},
        {[] { LOG::Assert(true, "never"); }, LogType::Log, nullptr},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so the count below covers this one call.
        heard_.Clear();
        c.call();
        const auto heard = heard_.entries();
        // A null expectation marks a call that must log nothing, here an Assert whose condition
        // holds.
        if (c.expected == nullptr) {
            EXPECT_THAT(heard, IsEmpty());
            continue;
        }
        // Stops the test if nothing was heard, because the next checks index the first entry.
        ASSERT_EQ(heard.size(), 1u) << c.expected;
        EXPECT_EQ(heard[0].type, c.type);
        EXPECT_EQ(heard[0].message, c.expected);
    }
}

TEST_F(LogTest, WritesTimeStampedLinesWithOptionalTag) {
    LOG::RegLogHander(true);
    EXPECT_EQ(LogToFile::m_strLogFile, LogPath().string());
    EXPECT_TRUE(LOG::IsOnMainThread());

    // A tag is printed for positive numbers: 7 puts [7] before the stamp, while 0 and -2 leave the
    // line untagged.
    Debug::Log("plain");
    LogToFile::WriteLogToFile("tagged", 7);
    LogToFile::WriteLogToFile("zero tag", 0);
    LogToFile::WriteLogToFileFlush("negative tag", -2);
    Debug::LogException("boom", "at Game.Update()");
    Debug::Log("two\nlines");

    // Read while the log is open and without FlushLog, so the last Debug::Log must already be
    // visible in the file.
    const auto lines = FileLines();
    // Six messages make seven lines: the newline inside the last message is kept, and its second
    // half gets no stamp. The size must hold before the loop, which indexes the expected patterns
    // by line.
    ASSERT_EQ(lines.size(), 7u) << FileText();
    const std::vector<std::string> expected = {
        "^" + kStamp + "plain$",
        R"(^\[7\])" + kStamp + "tagged$",
        "^" + kStamp + "zero tag$",
        "^" + kStamp + "negative tag$",
        "^" + kStamp + "boom$",
        "^" + kStamp + "two$",
        "^lines$",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
    }
    // The stack handed to LogException stays out of the file; just its message is written.
    EXPECT_THAT(FileText(), Not(HasSubstr("Game.Update")));
    EXPECT_EQ(FileText().back(), '\n');
}

TEST_F(LogTest, ProductionSilencesTheFacadeButNotTheEngineLog) {
    // The first flag is production mode. It silences the facade's calls, while Debug::Log does not
    // pass through the facade and is still written.
    LOG::SetFlags(true, false);
    LOG::RegLogHander(true);
    LOG::Log("facade {0}", 1);
    LOG::Warn("facade warning");
    LOG::Error("facade error");
    LOG::Assert(false, "facade assert");
    Debug::Log("direct engine log");

    EXPECT_THAT(FileText(), Not(HasSubstr("facade")));
    EXPECT_EQ(CountLines("direct engine log"), 1);
    // The one entry is the direct message, so the facade's messages are stopped before they reach
    // listeners and not merely kept out of the file.
    ASSERT_EQ(heard_.entries().size(), 1u);
}

TEST_F(LogTest, EachMessageIsWrittenOnceWhicheverThreadLogsIt) {
    LOG::RegLogHander(true);
    LOG::RegLogHander(true);  // a second registration does not subscribe again
    LOG::Log("on main");
    std::thread([] {
        EXPECT_FALSE(LOG::IsOnMainThread());
        LOG::Log("on worker");
    }).join();

    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // are still running.
        workers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) LOG::Log("w{0}-{1}", t, i);
        });
    }
    // The file may be counted after this point; before the joins a worker could still be writing.
    for (auto& w : workers) w.join();

    EXPECT_EQ(CountLines("on main"), 1);
    EXPECT_EQ(CountLines("on worker"), 1);
    // Lines from concurrent writers are whole: every one parses and none is lost or doubled.
    const auto lines = FileLines();
    // Two single lines and 4 * 200 from the workers make 802.
    EXPECT_EQ(lines.size(), std::size_t(2 + kThreads * kLines));
    const std::regex re("^" + kStamp + R"((on main|on worker|w\d-\d+)$)");
    for (const auto& line : lines) EXPECT_TRUE(std::regex_match(line, re)) << line;
    EXPECT_EQ(CountLines("w3-199"), 1);
}

TEST_F(LogTest, ClosingDropsWritesAndReopeningTruncates) {
    LOG::RegLogHander(true);
    LOG::Log("first run");
    LOG::FlushLog();
    LOG::OnDestory();
    EXPECT_FALSE(LogToFile::IsOpen());
    // Logging after the close must neither fail nor open the file again; the text is simply
    // dropped.
    Debug::Log("after close");
    EXPECT_EQ(CountLines("first run"), 1);
    EXPECT_THAT(FileText(), Not(HasSubstr("after close")));

    // Registering again opens the same path and empties it, so the first run's text has to be
    // checked before this call.
    LOG::RegLogHander(true);
    LOG::Log("second run");
    EXPECT_THAT(FileText(), Not(HasSubstr("first run")));
    EXPECT_EQ(CountLines("second run"), 1);
}

TEST_F(LogTest, SavingOffWritesNoFile) {
    LOG::RegLogHander(false);
    LOG::Log("not saved");
    EXPECT_FALSE(LOG::m_isSaveLog);
    // The path stays empty when saving is off, so no file name is announced that does not exist.
    EXPECT_TRUE(LogToFile::m_strLogFile.empty());
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(LogTest, UnwritableFolderReportsOnceAndDropsWrites) {
    // A regular file stands where a folder is needed, so the log folder below it cannot be
    // created. Unlike permission bits, this also stops a process running as root.
    dir_.Write("blocker", "a regular file");
    Application::SetPersistentDataPath((dir_ / "blocker/data").string());
    LOG::RegLogHander(true);
    LOG::Log("dropped");
    LOG::FlushLog();

    // Registering, logging and flushing together give one report; the later two calls add none of
    // this kind.
    EXPECT_EQ(CountHeardStartingWith("initLogFile errormsg:"), 1);
    EXPECT_FALSE(LogToFile::IsOpen());
    EXPECT_TRUE(LogToFile::m_strLogFile.empty());
}

TEST_F(LogTest, DialogShowsErrorsAssertsAndExceptionsOnly) {
    std::vector<std::string> shown;
    // The hook is stored in a static but refers to a local vector, so it must not run once the
    // test body has returned.
    LOG::assertDialogHook = [&shown](const std::string& text) { shown.push_back(text); };
    LOG::RegLogHander(true);

    Debug::LogError("off");
    EXPECT_THAT(shown, IsEmpty()) << "the switch is off";

    LOG::SetFlags(false, true);
    const struct {
        LogType type;
        bool dialog;
    } cases[] = {{LogType::Error, true},
                 {LogType::Assert, true},
                 {LogType::Warning, false},
                 {LogType::Log, false},
                 {LogType::Exception, true}};
    for (const auto& c : cases) {
        shown.clear();
        // The message still holds {0} and the stack is a separate argument. The expected dialog
        // text keeps the placeholder, so a finished message is not formatted a second time on its
        // way.
        Debug::Write(c.type, "msg {0}", "stack");
        if (c.dialog) {
            EXPECT_THAT(shown, ElementsAre("截图给开发：[exception message]:msg {0}\r\n"
                                           "[stack trace]:stack\r\n"))
                << LogTypeName(c.type);
        } else {
            EXPECT_THAT(shown, IsEmpty()) << LogTypeName(c.type);
        }
    }

    shown.clear();
    LOG::Warn("facade warning");
    LOG::Error("facade error");
    // Joined before the vector is read, so two threads do not use it at once.
    std::thread([] { LOG::Error("worker error"); }).join();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_THAT(shown[0], HasSubstr("facade error"));
    EXPECT_THAT(shown[1], HasSubstr("worker error"));
}

TEST_F(LogTest, FailingDialogIsReportedThroughTheDialogItself) {
    std::vector<std::string> shown;
    // Throws on its first call alone. The text is stored before the throw, so the size is 1 at
    // that moment and 2 when the failure itself is reported, which then goes through.
    LOG::assertDialogHook = [&shown](const std::string& text) {
        shown.push_back(text);
        if (shown.size() == 1) throw std::runtime_error("dialog failed");
    };
    LOG::SetFlags(false, true);
    LOG::RegLogHander(true);

    Debug::LogError("bad");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "截图给开发：LogHandlerCallback try...catch error:dialog failed");
    // The failing dialog neither loses the file line nor makes it appear twice.
    EXPECT_EQ(CountLines("bad"), 1);
}

TEST_F(LogTest, PersistentlyFailingFileIsReportedOnceWithoutFeedingItself) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_directories(dir_ / "Log");
    // /dev/full can be opened, but writes to it fail for lack of space. The link sits at the log
    // file's path, so registering succeeds and the trouble starts with the writes. The Log folder
    // has to exist before the link can be made.
    fs::create_symlink("/dev/full", LogPath());
    LOG::SetFlags(false, true);
    int dialogs = 0;
    LOG::assertDialogHook = [&dialogs](const std::string&) { ++dialogs; };
    LOG::RegLogHander(true);
    ASSERT_TRUE(LogToFile::IsOpen());

    for (int i = 0; i < 20; ++i) LOG::Log("line {0}", i);
    std::thread([] {
        for (int i = 0; i < 5; ++i) LOG::Error("worker {0}", i);
    }).join();
    LOG::FlushLog();

    // Twenty-five messages meet the failing file, yet one report is heard. The report is a log
    // message too and would fail to be written in its turn, so reporting each failure would never
    // end.
    EXPECT_EQ(CountHeardStartingWith("writeLogToFile errormsg:"), 1);
    EXPECT_EQ(CountHeardStartingWith("FlushLog errormsg:"), 0);
    EXPECT_EQ(dialogs, 5 + 1) << "the worker errors and the one report";
}

// Makes writes to files fail beyond `limit` bytes (EFBIG) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write returns an error instead. Limit and signal action belong to the whole
        // process, not to this object's thread.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        // Just the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        lowered.rlim_cur = limit;
        ok_ = (old_.rlim_max == RLIM_INFINITY || limit <= old_.rlim_max) &&
              setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // The limit goes back first; restoring the handler first would leave a moment in which an
    // oversized write could end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(LogTest, WriteFailureIsReportedAgainAfterTheFileRecovers) {
    LOG::RegLogHander(true);
    LOG::Log("start");
    int failures[2] = {};
    for (int& reported : failures) {
        {
            // The limit equals the current size, so the next appended byte already fails. The
            // inner scope ends it before "recovered" is logged.
            FileSizeLimit limit(fs::file_size(LogPath()));
            if (!limit.ok()) GTEST_SKIP() << "cannot lower the file size limit";
            for (int i = 0; i < 3; ++i) LOG::Log("over the limit {0}", i);
        }
        // The recorder is not cleared between rounds, so the counts add up: three failed writes
        // give one report in round one, and a second follows in round two because a successful
        // write came between.
        reported = CountHeardStartingWith("writeLogToFile errormsg:");
        LOG::Log("recovered");
    }
    EXPECT_EQ(failures[0], 1);
    EXPECT_EQ(failures[1], 2);
    EXPECT_EQ(CountLines("recovered"), 2);
}

}  // namespace
}  // namespace reef
