// konsivo-plant as operators and scripts use it: commands against a served plant, their errors,
// the mark texts it prints, scenarios and watch.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "libsh/libsh.h"
#include "support/segment_name.h"
#include "support/temp_dir.h"
#include "tests/tools/plant_process.h"

namespace planttest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a segment name of its own through LIBSH_SEGMENT, so the tool's runs and
// MemShOpen(nullptr) in this process meet at the same plant. A test starts a plant with serve()
// when it needs one; without that call the name stays unserved, which some tests rely on.
class KonsivoPlantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        segment = konsivo::test::uniqueSegment();
        ::setenv("LIBSH_SEGMENT", segment.c_str(), 1);
    }
    void TearDown() override
    {
        // This process lets go of the segment first, then the server object goes, and the name is
        // unlinked last, so that a plant which ended without removing its segment leaves no name
        // behind.
        MemShClose();
        server.reset();
        ::shm_unlink(segment.c_str());
    }
    // Starts `serve` (with extra arguments) and waits until it answers `list`.
    void serve(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"serve"};
        args.insert(args.end(), extra.begin(), extra.end());
        // On a second call the new process is started before the old PlantTool object is
        // destroyed. A test that restarts the plant must therefore wait for the first one to end,
        // or the new one is refused because the segment is already served.
        server = std::make_unique<PlantTool>(args);
        auto end = Clock::now() + 10s;
        while (Clock::now() < end) {
            // An exit code of 0 from list is the sign of readiness, since list exits with 1 as
            // long as no plant serves the segment.
            if (runTool({"list"}).code == 0)
                return;
            std::this_thread::sleep_for(10ms);
        }
        FAIL() << "the plant did not come up: " << server->err;
    }
    // Returns the full path for use on a command line. A name used again is overwritten, so a loop
    // can write one case after another to the same file.
    std::string file(const std::string& name, const std::string& text)
    {
        const std::string p = dir.file(name);
        konsivo::test::writeFile(p, text);
        return p;
    }

    std::string segment;
    konsivo::test::TempDir dir;
    std::unique_ptr<PlantTool> server;
};

// Exit code 2 stands for a command line that is wrong in itself, 1 for a sound command that could
// not be carried out. No plant runs here, so a 2 also shows that the arguments are checked before
// the segment is looked for: "list x" gives 2, while plain "list" would give 1.
TEST_F(KonsivoPlantTest, HelpNamesEveryCommandAndBadCommandLinesAreRefused)
{
    Result help = runTool({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* word :
         {"serve", "--scenario", "--exit-at-end", "set", "get", "list", "watch", "LIBSH_SEGMENT"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    struct Case {
        std::vector<std::string> args;
    } cases[] = {{{}},
                 {{"frobnicate"}},
                 {{"set", "GI_Mixer1_on"}},
                 {{"get"}},
                 {{"list", "x"}},
                 {{"serve", "--speed", "0"}},
                 {{"serve", "--exit-at-end"}},
                 {{"watch", "--interval", "x"}}};
    for (const Case& c : cases) {
        Result r = runTool(c.args);
        // The first case has no arguments at all, so args[0] may not be read for it.
        EXPECT_EQ(r.code, 2) << (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(KonsivoPlantTest, CommandsFailClearlyWithoutAPlant)
{
    // The first element spells out its type because the loop's list type is deduced from it; the
    // nested braces after it could not supply one. Watch belongs here too: it needs a plant at its
    // start, although it outlives one that goes away later.
    for (std::vector<std::string> args : {std::vector<std::string>{"list"},
                                          {"get", "GI_Mixer1_on"},
                                          {"set", "GI_Mixer1_on", "1"},
                                          {"watch"}}) {
        Result r = runTool(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find("no plant serves the segment"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(segment), std::string::npos) << r.err;
    }
}

// What set writes, get gives back as typed; the program's side sees the Windows-1252 bytes.
TEST_F(KonsivoPlantTest, SetAndGetRoundTrip)
{
    serve();
    // shown is the UTF-8 text that get must print, raw the bytes in the segment. The degree sign
    // is C2 B0 in UTF-8 but the single byte B0 in Windows-1252, and the euro sign shrinks from
    // three bytes to 80. A null raw skips the byte check; the double's bytes are compared after
    // the loop instead.
    struct Case {
        const char* name;
        const char* value;
        const char* shown;
        const char* raw;  // what the program reads, where it matters
    } cases[] = {
        {"GI_Mixer1_on", "1", "1", "\x01"},
        {"W_Consistency_Degree", "128", "128", "\x80"},
        {"G_Mixer1_Consistency_Display", "57.5", "57.5", nullptr},
        {"G_Mixer1_Consistency_Display", "-0.1", "-0.1", nullptr},
        {"W_Consistency_T1", "57°/30s", "57°/30s", "57\xB0/30s"},
        {"W_Consistency_T2", "", "", ""},
        {"G_Mixer1_Order_Code", "ORDER-4711 €", "ORDER-4711 €", "ORDER-4711 \x80"},
    };
    ASSERT_EQ(MemShOpen(nullptr), 1);
    for (const Case& c : cases) {
        Result set = runTool({"set", c.name, c.value});
        ASSERT_EQ(set.code, 0) << c.name << ": " << set.err;
        Result get = runTool({"get", c.name});
        EXPECT_EQ(get.code, 0) << get.err;
        EXPECT_EQ(get.out, std::string(c.shown) + "\n") << c.name;
        if (c.raw) {
            char b[LIBSH_MAX_VALUE] = {};
            // Reads through the program's own interface rather than the tool, so that a wrong
            // conversion in set cannot be hidden by the opposite one in get.
            ASSERT_EQ(MemShReadVar(MemShGetIdentVarName(c.name), b), LIBSH_OK);
            EXPECT_EQ(std::string(b, std::strlen(c.raw)), std::string(c.raw)) << c.name;
        }
    }
    // A byte the code page leaves undefined shows as U+FFFD, not as a C1 control a terminal obeys.
    char undefinedByte[LIBSH_MAX_VALUE] = "a\x9D";
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("W_Consistency_T2"), undefinedByte), LIBSH_OK);
    // EF BF BD is U+FFFD in UTF-8, so the one stored byte 9D comes out as three.
    EXPECT_EQ(runTool({"get", "W_Consistency_T2"}).out, "a\xEF\xBF\xBD\n");

    double d = 0;
    char b[LIBSH_MAX_VALUE] = {};
    ASSERT_EQ(MemShReadVar(MemShGetIdentVarName("G_Mixer1_Consistency_Display"), b), LIBSH_OK);
    // Copied because a char buffer need not be aligned for a double. The last case for this
    // variable stored -0.1, and the comparison is exact: the text must have become the very double
    // the compiler makes of -0.1.
    std::memcpy(&d, b, 8);
    EXPECT_EQ(d, -0.1);

    // Offline from the command line: the program's read fails, get still shows the value.
    ASSERT_EQ(runTool({"offline", "W_Consistency_T1"}).code, 0);
    // Filled beforehand so that the check after the read can tell that a failed read leaves the
    // caller's buffer alone.
    char kept[LIBSH_MAX_VALUE] = "untouched";
    EXPECT_EQ(MemShReadVar(MemShGetIdentVarName("W_Consistency_T1"), kept), LIBSH_E_OFFLINE);
    EXPECT_STREQ(kept, "untouched");
    EXPECT_EQ(runTool({"get", "W_Consistency_T1"}).out, "57°/30s\n");
    EXPECT_NE(runTool({"list"}).out.find("57°/30s  (offline)"), std::string::npos);
    ASSERT_EQ(runTool({"online", "W_Consistency_T1"}).code, 0);
    // An unknown name is a failure at run time here, code 1; the same mistake in a scenario file
    // gives 2.
    EXPECT_EQ(runTool({"offline", "Nope"}).code, 1);

    Result list = runTool({"list"});
    EXPECT_EQ(list.code, 0);
    auto rows = lines(list.out);
    ASSERT_EQ(rows.size(), 11u) << list.out;  // a heading and the ten variables
    // Compared as a prefix because the heartbeat that follows changes from run to run.
    EXPECT_EQ(rows[0].rfind("# " + segment + ": 10 variables, heartbeat ", 0), 0u) << rows[0];
    using W = std::vector<std::string>;
    EXPECT_EQ(words(rows[1]), (W{"GI_Mixer1_on", "byte", "1", "1"}));
    EXPECT_EQ(words(rows[2]), (W{"G_Mixer1_Consistency_Display", "double", "8", "-0.1"}));
    EXPECT_EQ(words(rows[7]), (W{"G_Mixer1_Batch_Volume", "block", "64", "\"\""}));
    // The comparison is with the whole row, so an "(offline)" left over after the variable went
    // online again would be a fifth word and fail it.
    EXPECT_EQ(words(rows[8]), (W{"W_Consistency_T1", "text", "64", "57°/30s"}));
}

TEST_F(KonsivoPlantTest, SegmentOptionOverridesTheEnvironment)
{
    serve();
    ::setenv("LIBSH_SEGMENT", (segment + "-elsewhere").c_str(), 1);
    // Shows that the changed environment does reach the tool. Without this, the two commands below
    // could succeed through the old name and prove nothing about --segment.
    EXPECT_EQ(runTool({"list"}).code, 1);
    ASSERT_EQ(runTool({"--segment", segment, "set", "W_Consistency_Degree", "3"}).code, 0);
    EXPECT_EQ(runTool({"--segment", segment, "get", "W_Consistency_Degree"}).out, "3\n");
    ::setenv("LIBSH_SEGMENT", segment.c_str(), 1);
}

TEST_F(KonsivoPlantTest, ValuesThatDoNotFitAreRefused)
{
    serve();
    // These command lines are well formed, so the refusal is code 1 and the message has to name
    // the reason. The text variable has 64 bytes: 63 characters and the terminator fit, 64 do not.
    // E2 82 is the euro sign's three-byte sequence without its last byte.
    struct Case {
        const char* name;
        std::string value;
        const char* message;
    } cases[] = {
        {"GI_Mixer1_on", "256", "0 to 255"},
        {"GI_Mixer1_on", "-1", "0 to 255"},
        {"W_Consistency_Degree", "1.5", "0 to 255"},
        {"G_Mixer1_Consistency_Display", "fast", "finite number"},
        {"G_Mixer1_Consistency_Display", "inf", "finite number"},
        {"W_Consistency_T1", std::string(64, 'x'), "holds 63"},  // the terminator needs a byte
        {"W_Consistency_T1", "\xE2\x82", "not UTF-8"},  // cut off in mid-character
        {"W_Consistency_T1", "✓", "Windows-1252 lacks"},
        {"W_Consistency_T1", "\xC2\x9D", "Windows-1252 lacks"},  // an undefined byte's C1 control
        {"NoSuchVariable", "1", "no variable \"NoSuchVariable\""},
    };
    for (const Case& c : cases) {
        Result r = runTool({"set", c.name, c.value});
        EXPECT_EQ(r.code, 1) << c.name << " " << c.value;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(runTool({"get", "NoSuchVariable"}).code, 1);
    // The variable starts at 0 in a fresh segment. Had the refused -1 been stored in its byte all
    // the same, 255 would show here.
    EXPECT_EQ(runTool({"get", "GI_Mixer1_on"}).out, "0\n") << "a refused set must leave the value";
}

TEST_F(KonsivoPlantTest, ServePrintsEveryMarkTextTheProgramWritesAndCleansUp)
{
    serve();
    ASSERT_EQ(MemShOpen(nullptr), 1);
    char t1[LIBSH_MAX_VALUE] = "57\xB0/30s";
    char empty[LIBSH_MAX_VALUE] = "";
    char t3[LIBSH_MAX_VALUE] = "-4\xB0/60s";
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("W_Consistency_T1"), t1), LIBSH_OK);
    // Each line is awaited before the next write, which fixes the order of the output and keeps a
    // later write from covering up a missing line.
    ASSERT_TRUE(server->waitForOutput("W_Consistency_T1 57°/30s\n")) << server->out;
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("W_Consistency_T2"), empty), LIBSH_OK);
    // T2 is already empty in a fresh segment, so this write changes nothing, and yet a line is
    // expected: serve reports writes, whereas watch reports changes. Empty text is printed as two
    // quotes to stay visible.
    ASSERT_TRUE(server->waitForOutput("W_Consistency_T2 \"\"\n")) << server->out;
    ASSERT_EQ(MemShWriteVar(MemShGetIdentVarName("W_Consistency_T3"), t3), LIBSH_OK);
    ASSERT_TRUE(server->waitForOutput("W_Consistency_T3 -4°/60s\n")) << server->out;
    auto printed = lines(server->out);
    // Three writes, three lines: serve may print nothing else on its output, and no mark twice.
    EXPECT_EQ(printed.size(), 3u) << server->out;
    for (const std::string& l : printed) {
        std::string rest;
        EXPECT_TRUE(timedLine(l, rest) && rest.rfind("W_Consistency_T", 0) == 0) << l;
    }

    // A second plant on the same segment is refused; the first one goes on.
    Result second = runTool({"serve"});
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("already serves"), std::string::npos) << second.err;
    EXPECT_EQ(runTool({"get", "W_Consistency_T1"}).out, "57°/30s\n");

    // SIGTERM is an orderly end: exit code 0, with the segment removed on the way out.
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait(), 0);
    EXPECT_EQ(runTool({"list"}).code, 1) << "the segment must be gone";
    char b[LIBSH_MAX_VALUE] = {};
    // This process still holds the link it opened while the plant ran. The read must report that
    // the plant is gone instead of handing back the last mark text.
    EXPECT_EQ(MemShReadVar(MemShGetIdentVarName("W_Consistency_T1"), b), LIBSH_E_NO_PLANT);
}

// Each bad scenario is refused with its line; the plant does not start.
TEST_F(KonsivoPlantTest, ScenarioErrorsAreRefusedWithTheirLineNumber)
{
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    } cases[] = {
        {"unknown action", "at 0 mixer on\n\nat 1 degre 2\n", "line 3: unknown action \"degre\""},
        {"no at", "# comment\ndegree 2\n", "line 2: a step begins with \"at TIME\""},
        {"bad time", "at soon degree 2\n", "line 1: the time must be seconds"},
        {"negative time", "at -1 degree 2\n", "line 1: the time must be seconds"},
        {"time goes back", "at 5 degree 2\nat 4 degree 0\n",
         "line 2: time 4 comes before the line above (5)"},
        {"degree out of range", "at 0 degree 300\n",
         "line 1: a byte takes a whole number from 0 to 255"},
        {"mixer word", "at 0 mixer maybe\n", "line 1: mixer is on or off"},
        {"ramp short", "at 0 ramp 0 50\n", "line 1: usage: at TIME ramp FROM TO SECONDS"},
        {"ramp negative", "at 0 ramp 0 50 -2\n", "line 1: ramp takes two numbers and a duration"},
        {"unknown variable", "at 0 set G_Mixer2_Order_Code x\n",
         "line 1: no variable \"G_Mixer2_Order_Code\""},
        {"text too long", "at 0 set W_Consistency_T1 " + std::string(70, 'y') + "\n",
         "line 1: the text takes 70 bytes"},
        {"set without value", "at 0 set W_Consistency_T1\n",
         "line 1: usage: at TIME set NAME VALUE"},
        {"offline unknown", "at 0 offline Nope\n", "line 1: no variable \"Nope\""},
        {"repeat forward", "at 0 degree 1\nat 3 repeat 5\n",
         "line 2: repeat goes back to an earlier time"},
        {"repeat count", "at 3 repeat 0 1.5\n", "line 1: the repeat count is a whole number"},
        {"end with arguments", "at 3 end now\n", "line 1: end takes no arguments"},
        {"extra argument", "at 0 degree 2 3\n", "line 1: usage: at TIME degree N"},
    };
    for (const Case& c : cases) {
        std::string path = file("bad.scn", c.text);
        // check reads the file without a plant, so the cases need no server. A bad scenario gives
        // code 2, like a bad command line.
        Result r = runTool({"check", path});
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_NE(r.err.find(path + ": " + c.expected), std::string::npos)
            << c.what << ": " << r.err;
    }
    // The same refusal through serve. The first step is valid and the second is not, so the whole
    // file has to be read before a segment is made; list then finds no plant.
    Result r = runTool(
        {"serve", "--scenario", file("bad.scn", "at 0 degree 1\nat 1 jump\n"), "--exit-at-end"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("line 2: unknown action \"jump\""), std::string::npos) << r.err;
    EXPECT_EQ(runTool({"list"}).code, 1) << "a refused scenario must not leave a plant";
}

TEST_F(KonsivoPlantTest, ShippedScenariosAreValid)
{
    int n = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(KONSIVO_SOURCE_DIR) / "tools/scenarios")) {
        if (entry.path().extension() != ".scn")
            continue;
        // Counted so that a folder without any scenarios cannot pass unnoticed. Whoever takes
        // scenarios away until fewer than eight are left must lower the number below.
        ++n;
        Result r = runTool({"check", entry.path().string()});
        EXPECT_EQ(r.code, 0) << entry.path() << ": " << r.err;
    }
    EXPECT_GE(n, 8);
}

// The program's view of a played scenario: values in order, never early, a ramp that climbs
// step by step, a failed read while offline, repeats, and the plant gone at the end.
TEST_F(KonsivoPlantTest, ScenarioIsPlayedInTimeOrder)
{
    const double speed = 2;  // each degree holds 0.2 s: ample for a 1 ms poll on a loaded machine
    // The round from 0 to 0.8 is played once and repeated twice, so later steps come 1.6 scenario
    // seconds after their written times: offline at 2.6, degree 128 at 3.0, the ramp from 3.2 to
    // 5.2. The degree is set to 128 before the variable goes online again; in the opposite order
    // the poll could catch the old 0 in between.
    std::string path = file("play.scn",
                            "at 0 mixer on\n"
                            "at 0 degree 1\n"
                            "at 0.4 degree 0           # a round: 1 then 0\n"
                            "at 0.8 repeat 0 2\n"
                            "at 1 offline W_Consistency_Degree\n"
                            "at 1.4 degree 128\n"
                            "at 1.4 online W_Consistency_Degree\n"
                            "at 1.6 ramp 0 100 2\n"
                            "at +2.4 end\n");
    // Started directly and not through serve(), whose wait for list to answer could let the first
    // steps go by unseen. The speed argument must agree with the constant above, which the timing
    // check uses.
    server = std::make_unique<PlantTool>(
        std::vector<std::string>{"serve", "--scenario", path, "--speed", "2", "--exit-at-end"});
    auto start = Clock::now();
    while (MemShOpen(nullptr) != 1 && Clock::now() - start < 10s)
        std::this_thread::sleep_for(1ms);
    int32_t degree = MemShGetIdentVarName("W_Consistency_Degree");
    int32_t value = MemShGetIdentVarName("G_Mixer1_Consistency_Display");
    ASSERT_NE(degree, 0);

    std::string degrees;  // the degree as it changed: 1, 0, 1, 0, ...; "x" while it failed
    std::vector<double> ramp;
    double firstOne = -1, end128 = -1;
    int last = -2;
    for (auto t0 = Clock::now(); Clock::now() - t0 < 10s;) {
        unsigned char b[LIBSH_MAX_VALUE] = {};
        int32_t rc = MemShReadVar(degree, b);
        // The expected way out: the scenario's end, with --exit-at-end, takes the segment away.
        // The loop's 10 s limit is there for a plant that never ends.
        if (rc == LIBSH_E_NO_PLANT)
            break;
        double t = std::chrono::duration<double>(Clock::now() - t0).count();
        // Offline becomes -1 and any other failure -3, neither of which a byte can hold; last
        // starts at -2, so the first reading counts as a change. A -3 is written into degrees as a
        // number and spoils the expected text.
        int now = rc == LIBSH_E_OFFLINE ? -1 : rc == LIBSH_OK ? b[0] : -3;
        // The segment is up, all zero, a moment before the first step is played.
        if (degrees.empty() && now == 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (now != last) {
            degrees += now == -1 ? "x" : std::to_string(now);
            degrees += ' ';
            // Both times are taken when the poll sees the value, not when the plant writes it. A
            // first 1 that is seen late shortens the measured span, hence the allowance of 0.02 s
            // below: 3.0 / 2 is 1.5 s, and 1.48 s still passes.
            if (now == 1 && firstOne < 0)
                firstOne = t;
            if (now == 128)
                end128 = t;
            last = now;
        }
        double d = 0;
        // The comma copies the bytes into d before the comparison, and does so after a successful
        // read only, since b still holds the degree otherwise. Repeated values are dropped: the
        // variable's initial 0 and the ramp's starting 0 become one entry, which the strictly
        // rising check below depends on.
        if (MemShReadVar(value, b) == LIBSH_OK &&
            (std::memcpy(&d, b, 8), ramp.empty() || d != ramp.back()))
            ramp.push_back(d);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(degrees, "1 0 1 0 1 0 x 128 ");
    // The end signal comes 1.4 scenario seconds after the start, plus two repeats of 0.8: never
    // sooner than 3.0 / speed seconds after the first 1 was seen.
    EXPECT_GE(end128 - firstOne, 3.0 / speed - 0.02);
    ASSERT_GE(ramp.size(), 5u) << "the ramp should pass through values between its ends";
    EXPECT_EQ(ramp.back(), 100.0);
    for (std::size_t i = 1; i < ramp.size(); ++i)
        EXPECT_GT(ramp[i], ramp[i - 1]);
    // No signal was sent, so this also shows that the plant ends by itself, with code 0.
    EXPECT_EQ(server->wait(), 0);
}

TEST_F(KonsivoPlantTest, WatchFollowsChangesAcrossAPlantRestart)
{
    serve();
    PlantTool watch({"watch", "--interval", "5"});
    // Waits for a starting value, stamped 0.000, so that watch has taken its first readings before
    // the sets below and sees them as changes.
    ASSERT_TRUE(watch.waitForOutput("0.000 W_Consistency_T3 \"\"\n")) << watch.out << watch.err;
    ASSERT_EQ(runTool({"set", "W_Consistency_Degree", "2"}).code, 0);
    ASSERT_EQ(runTool({"set", "W_Consistency_T1", "61°/10s"}).code, 0);
    // The leading space and the closing newline pin down the whole name and the whole value; a
    // value of 12 would not match.
    EXPECT_TRUE(watch.waitForOutput(" W_Consistency_Degree 2\n")) << watch.out;
    EXPECT_TRUE(watch.waitForOutput(" W_Consistency_T1 61°/10s\n")) << watch.out;
    ASSERT_EQ(runTool({"offline", "G_Mixer1_Consistency_Display"}).code, 0);
    // Must be seen before the variable goes online again: watch looks every 5 ms and could miss a
    // state that is over sooner.
    EXPECT_TRUE(watch.waitForOutput(" G_Mixer1_Consistency_Display offline\n")) << watch.out;
    ASSERT_EQ(runTool({"online", "G_Mixer1_Consistency_Display"}).code, 0);
    EXPECT_TRUE(watch.waitForOutput(" G_Mixer1_Consistency_Display online\n")) << watch.out;

    server->signal(SIGTERM);
    ASSERT_EQ(server->wait(), 0);
    // Awaited before the restart for the same reason, as a quick change of plants might otherwise
    // fall between two looks.
    EXPECT_TRUE(watch.waitForOutput(" plant gone\n")) << watch.out;
    serve();
    EXPECT_TRUE(watch.waitForOutput(" plant back\n")) << watch.out;
    // The new segment starts at zero, so setting 1 is a change, and its line proves that watch
    // reads the new plant and not the remains of the old one.
    ASSERT_EQ(runTool({"set", "GI_Mixer1_on", "1"}).code, 0);
    EXPECT_TRUE(watch.waitForOutput(" GI_Mixer1_on 1\n")) << watch.out;
    for (const std::string& l : lines(watch.out)) {
        std::string rest;
        // At least two words follow the time in each form of line: a name and its value or state,
        // or "plant gone" and "plant back". Empty text keeps to this because it is printed as two
        // quotes.
        EXPECT_TRUE(timedLine(l, rest) && words(rest).size() >= 2) << l;
    }
    // Watch has no end of its own; an interrupt from the keyboard is its normal way to stop and
    // must give code 0.
    watch.signal(SIGINT);
    EXPECT_EQ(watch.wait(), 0);
}

}  // namespace
}  // namespace planttest
