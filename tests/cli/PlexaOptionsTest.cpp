/*
 * Checks the command-line parser directly, with argument lists built in memory, so no tool process
 * is started. Each list goes through one helper that returns the verdict, the filled options and
 * the error text together. Accepted lines are then compared with the expected option values, and
 * refused ones with a piece of the expected message. The tests share no state, so they can run in
 * any order.
 */
#include "cli/PlexaOptions.h"

#include <gtest/gtest.h>

namespace {
// The tests assert ok before they read options, and print error when that assertion fails. For a
// refused line, error carries the reason.
struct Parsed {
    bool ok;
    PlexaOptions options;
    std::string error;
};

// The list starts at the command word, without a program name. Every call parses into a fresh
// PlexaOptions, so values that no argument sets are the defaults.
Parsed Parse(std::vector<std::string> args) {
    Parsed parsed;
    parsed.ok = ParsePlexaCommandLine(args, parsed.options, parsed.error);
    return parsed;
}
}  // namespace

TEST(PlexaOptions, CreateTakesPhotosAnywhereBetweenOptions) {
    const Parsed p = Parse({"create", "a.jpg", "--size", "720x1280", "b.png", "-o", "out.png", "--format", "rgb565",
                            "--no-blend", "--no-faces", "--random", "--rotate", "90,-90", "--json", "-vv", "c.jpg"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.photos, (std::vector<std::string>{"a.jpg", "b.png", "c.jpg"}));
    EXPECT_EQ(p.options.output, "out.png");
    EXPECT_EQ(p.options.width, 720);
    EXPECT_EQ(p.options.height, 1280);
    // The lower-case name rgb565 on the command line selects this constant.
    EXPECT_EQ(p.options.format, TIV_PIXEL_FORMAT_RGB565);
    EXPECT_FALSE(p.options.blend);
    EXPECT_FALSE(p.options.faces);
    EXPECT_TRUE(p.options.random);
    EXPECT_TRUE(p.options.json);
    // One argument, -vv, counts as two steps.
    EXPECT_EQ(p.options.verbosity, 2);
    // Angles are stored as clockwise-free turns from 0 up: -90 becomes -90 + 360 = 270.
    EXPECT_EQ(p.options.rotations, (std::vector<int>{90, 270}));
    // Without --count the number follows the photos given, here three.
    EXPECT_EQ(p.options.count, 3);
}

TEST(PlexaOptions, DefaultsShowAllPhotosUpToNine) {
    std::vector<std::string> args = {"create", "-o", "o.jpg"};
    // Twelve photos are more than the default shows, so count has to stop at 9 instead of
    // following the list.
    for (int i = 0; i < 12; ++i) args.push_back("p" + std::to_string(i) + ".jpg");
    const Parsed p = Parse(args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.count, 9);
    EXPECT_EQ(p.options.width, 1080);
    EXPECT_EQ(p.options.height, 1920);
    EXPECT_EQ(p.options.format, TIV_PIXEL_FORMAT_ARGB8888);
    EXPECT_TRUE(p.options.blend);
    EXPECT_TRUE(p.options.faces);
}

TEST(PlexaOptions, BadCommandLinesAreRefusedWithAReason) {
    // Each error is a fragment that the message must contain, not the whole text. The range "2 to
    // 2" arises because two photos are given and a collage needs at least two. 2147483647 still
    // fits an int and is reported as a plain number, while 99999999999 does not fit and is quoted
    // like the non-number 'x'.
    const struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "no command"},
        {{"collage"}, "unknown command 'collage'"},
        {{"create", "a.jpg", "-o", "o.jpg"}, "at least two photos"},
        {{"create", "a.jpg", "b.jpg"}, "no output file"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--count", "1"}, "bad --count 1: expected 2 to 2"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--count", "3"}, "bad --count 3"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--count", "x"}, "bad --count 'x'"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--size", "0x10"}, "bad --size '0x10'"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--size", "640"}, "bad --size '640'"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--format", "bgr"}, "bad --format 'bgr'"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--rotate", "45"}, "bad --rotate '45'"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--rotate", "0,90,180"}, "more angles than"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--sparkle"}, "unknown option --sparkle"},
        {{"create", "a.jpg", "b.jpg", "-o"}, "option -o needs a value"},
        {{"swap", "c.jpg", "0"}, "swap takes 3 operands"},
        {{"pan", "c.jpg", "0", "x", "1"}, "bad number 'x' for pan"},
        {{"info"}, "info takes one FILE"},
        {{"demo", "a.jpg"}, "demo takes no photos"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--count", "2147483647"}, "bad --count 2147483647"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--count", "-5"}, "bad --count -5"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--count", "99999999999"}, "bad --count '99999999999'"},
        {{"create", "a.jpg", "b.jpg", "-o", "o.jpg", "--size", "100000x100000"}, "bad --size"},
        {{"swap", "c.jpg", "-1", "0"}, "bad position -1 for swap: positions count from 0"},
        {{"swap", "c.jpg", "0", "-2147483648"}, "bad position -2147483648 for swap"},
        {{"pan", "c.jpg", "-3", "1", "1"}, "bad position -3 for pan"},
        {{"zoom", "c.jpg", "-1", "5"}, "bad position -1 for zoom"},
        {{"replace", "c.jpg", "-1", "p.jpg"}, "bad position -1 for replace"},
        {{"delete", "c.jpg", "-7"}, "bad position -7 for delete"},
        {{"pan", "c.jpg", "0", "0", "0"}, "pan by 0: nothing to change"},
        {{"zoom", "c.jpg", "1", "0"}, "zoom by 0: nothing to change"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        // If a line is wrongly accepted, the expected fragment is printed to tell which row
        // failed.
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_NE(p.error.find(c.error), std::string::npos) << "got: " << p.error;
    }
}

// The layout's work grows with the cube of the photos, so a count past the
// limit would run for minutes: it is refused before any photo is looked at.
TEST(PlexaOptions, MorePhotosThanTheLimitAreRefused) {
    std::vector<std::string> args = {"create", "-o", "o.jpg"};
    // Exactly kMaxPhotos names are added, so the first parse tests the highest accepted number and
    // the next photo crosses it by one: 100 pass, 101 are refused.
    for (int i = 0; i < kMaxPhotos; ++i) args.push_back("p" + std::to_string(i) + ".jpg");
    const Parsed most = Parse(args);
    ASSERT_TRUE(most.ok) << most.error;
    args.push_back("one-more.jpg");
    const Parsed tooMany = Parse(args);
    EXPECT_FALSE(tooMany.ok);
    EXPECT_NE(tooMany.error.find("101 photos given: a collage is made of at most 100"), std::string::npos)
        << tooMany.error;
    // The 3 stands for "create", "-o" and "o.jpg"; cutting the list there drops the extra photo
    // again. The refusal below then comes from --count 101 and not from the number of photos.
    args.resize(3 + kMaxPhotos);
    args.insert(args.end(), {"--count", std::to_string(kMaxPhotos + 1)});
    EXPECT_FALSE(Parse(args).ok);
}

TEST(PlexaOptions, EditsTakeTheirOperandsInOrder) {
    // -20 must be read as an operand although it starts with a dash. A negative number is refused
    // only where a position is expected, as with -3 in the table above.
    const Parsed pan = Parse({"pan", "c.jpg", "1", "-20", "15", "-o", "d.jpg"});
    ASSERT_TRUE(pan.ok) << pan.error;
    EXPECT_EQ(pan.options.file, "c.jpg");
    EXPECT_EQ(pan.options.numbers, (std::vector<int>{1, -20, 15}));
    EXPECT_EQ(pan.options.output, "d.jpg");
    EXPECT_EQ(pan.options.positions, 1);
    // The operands are split by kind: the position goes to numbers, while the new picture goes to
    // photos and not to file.
    const Parsed replace = Parse({"replace", "c.jpg", "2", "new.jpg"});
    ASSERT_TRUE(replace.ok) << replace.error;
    EXPECT_EQ(replace.options.numbers, (std::vector<int>{2}));
    EXPECT_EQ(replace.options.photos, (std::vector<std::string>{"new.jpg"}));
    // demo needs no operands or -o, and falls back to a fixed output name.
    const Parsed demo = Parse({"demo"});
    ASSERT_TRUE(demo.ok);
    EXPECT_EQ(demo.options.output, "plexa-demo.jpg");
}
