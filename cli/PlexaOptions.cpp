/*
 * Turns the command line into a PlexaOptions, or into one line saying what is wrong with it. A
 * first pass walks the arguments after the command, storing options at once and gathering the rest
 * as operands. A second step, chosen by the command, checks the operands and fills in defaults.
 * The order matters, since --help may replace the command during the walk and the checks need
 * options such as --count and -o already set. On failure the options may be partly filled, so they
 * are of use only after a true result.
 */
#include "cli/PlexaOptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sstream>

#include "cli/CollageJson.h"

namespace {

// Operands each edit takes after FILE: how many numbers (the first `positions`
// of them photo positions), then whether a photo follows.
struct EditShape {
    int numbers;
    int positions;
    bool photo;
};
const std::map<std::string, EditShape> kEdits = {
    {"swap", {2, 2, false}}, {"pan", {3, 1, false}}, {"zoom", {2, 1, false}},
    {"replace", {1, 1, true}}, {"add", {0, 0, true}}, {"delete", {1, 1, false}},
};

bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old error would
    // otherwise look like a new one.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up: "12x" stops at the x and is refused. The range test matters
    // where long is wider than int, as the cast would change the number. `value` is untouched on
    // failure.
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x, so "800x600" gives 800 and 600, while "800x600x2" leaves "600x2",
    // which ParseInt refuses.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int w, h;
    if (!ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    // Stored once both sides have passed, so a refused size leaves the earlier one whole.
    width = w;
    height = h;
    return true;
}

bool ParseFormat(const std::string& text, e_TIVBufferPixelFormat& format) {
    static const std::map<std::string, e_TIVBufferPixelFormat> kFormats = {
        {"argb8888", TIV_PIXEL_FORMAT_ARGB8888}, {"rgb565", TIV_PIXEL_FORMAT_RGB565},
        {"yuv420p", TIV_PIXEL_FORMAT_YUV420P}};
    auto it = kFormats.find(text);
    if (it == kFormats.end()) return false;
    format = it->second;
    return true;
}

bool ParseLayout(const std::string& text, int& layout) {
    // Compares with the names LayoutName gives, so the words accepted here follow that function; a
    // new mode has to be added to this list to be accepted.
    for (int mode : {TIV_LAYOUT_GRID, TIV_LAYOUT_FACES}) {
        if (text != LayoutName(mode)) continue;
        layout = mode;
        return true;
    }
    return false;
}

bool ParseRotations(const std::string& text, std::vector<int>& rotations) {
    std::stringstream list(text);
    std::string item;
    rotations.clear();
    while (std::getline(list, item, ',')) {
        int degrees;
        if (!ParseInt(item, degrees) || degrees % 90 != 0) return false;
        // Brings each angle into 0 to 270. The remainder keeps the sign in C++, hence the added
        // 360: -90 gives -90 + 360 = 270, and 450 gives 90 + 360 = 450, then 90.
        rotations.push_back(((degrees % 360) + 360) % 360);
    }
    return !rotations.empty();
}

// Walks the arguments, taking options wherever they stand and collecting operands.
class Parser {
public:
    Parser(const std::vector<std::string>& args, PlexaOptions& options, std::string& error)
        : m_args(args), m_options(options), m_error(error) {}

    bool Run(std::vector<std::string>& operands) {
        // Starts at 1 because args[0] is the command. NextValue moves the same index on, so an
        // option's value is not met again as an operand.
        for (m_index = 1; m_index < m_args.size(); ++m_index) {
            const std::string& arg = m_args[m_index];
            // A negative number is an operand, not an option, which is what lets "pan FILE 0 -20
            // 5" work; a lone "-" is an operand too.
            if (arg.size() > 1 && arg[0] == '-' && !IsNumber(arg)) {
                if (!Option(arg)) return false;
            } else {
                operands.push_back(arg);
            }
        }
        return true;
    }

private:
    static bool IsNumber(const std::string& arg) {
        int ignored;
        return ParseInt(arg, ignored);
    }

    // Returns false in each case, so it can stand after || as the outcome of a failed parse.
    bool Fail(const std::string& message) {
        m_error = message;
        return false;
    }

    bool NextValue(const std::string& option, std::string& value) {
        if (m_index + 1 >= m_args.size()) return Fail("option " + option + " needs a value");
        // The value is taken as it stands, even with a leading dash, so "--rotate -90,0" reaches
        // ParseRotations.
        value = m_args[++m_index];
        return true;
    }

    bool Option(const std::string& arg) {
        std::string value;
        if (arg == "-o" || arg == "--output") return NextValue(arg, m_options.output);
        if (arg == "--size") {
            if (!NextValue(arg, value)) return false;
            // Fail runs just when the parse was refused; a good value ends the expression at true
            // and leaves m_error alone.
            return ParseSize(value, m_options.width, m_options.height) ||
                   Fail("bad --size '" + value + "': expected WIDTHxHEIGHT, each 1 to 16384");
        }
        if (arg == "--count") {
            if (!NextValue(arg, value)) return false;
            return ParseInt(value, m_options.count) || Fail("bad --count '" + value + "': expected a number");
        }
        if (arg == "--format") {
            if (!NextValue(arg, value)) return false;
            return ParseFormat(value, m_options.format) ||
                   Fail("bad --format '" + value + "': expected argb8888, rgb565 or yuv420p");
        }
        if (arg == "--layout") {
            if (!NextValue(arg, value)) return false;
            return ParseLayout(value, m_options.layout) ||
                   Fail("bad --layout '" + value + "': expected faces or grid");
        }
        if (arg == "--rotate") {
            if (!NextValue(arg, value)) return false;
            return ParseRotations(value, m_options.rotations) ||
                   Fail("bad --rotate '" + value + "': expected degrees per photo, multiples of 90, e.g. 0,90,0");
        }
        // Tried last, when no option with a value matched, so false from Switch means the text is
        // unknown.
        return Switch(arg) || Fail("unknown option " + arg);
    }

    // The options without a value; false for any other text.
    bool Switch(const std::string& arg) {
        if (arg == "--no-blend") m_options.blend = false;
        else if (arg == "--no-faces") m_options.faces = false;
        else if (arg == "--random") m_options.random = true;
        else if (arg == "--json") m_options.json = true;
        else if (arg == "-q" || arg == "--quiet") m_options.quiet = true;
        else if (arg == "-v") m_options.verbosity = std::max(m_options.verbosity, 1);
        else if (arg == "-vv") m_options.verbosity = 2;
        else if (arg == "-h" || arg == "--help") m_options.command = "help";
        else return false;
        return true;
    }

    // The parser holds references, so the arguments, options and error text must outlive it.
    const std::vector<std::string>& m_args;
    PlexaOptions& m_options;
    std::string& m_error;
    size_t m_index = 1;
};

bool Refuse(std::string& error, const std::string& message) {
    error = message;
    return false;
}

// Checks run from the most basic need to the finer ones, and the first failure is the one
// reported. The number of photos is settled before the count, because both the default and the
// upper bound of the count derive from it.
bool CheckCreate(const std::vector<std::string>& operands, PlexaOptions& options, std::string& error) {
    options.photos = operands;
    if (options.photos.size() < 2) return Refuse(error, "at least two photos are needed");
    if (options.output.empty()) return Refuse(error, "no output file: give -o OUT.jpg or -o OUT.png");
    const int given = static_cast<int>(options.photos.size());
    if (given > kMaxPhotos)
        return Refuse(error, std::to_string(given) + " photos given: a collage is made of at most " +
                                 std::to_string(kMaxPhotos));
    // A count of 0 stands for "choose for me": all the photos given, up to kDefaultMaxShown.
    if (options.count == 0) options.count = std::min(given, kDefaultMaxShown);
    // With 5 photos, counts 2 to 5 pass and --count 7 is refused.
    if (options.count < 2 || options.count > given)
        return Refuse(error, "bad --count " + std::to_string(options.count) + ": expected 2 to " + std::to_string(given) +
                        " (the number of photos given)");
    // Fewer angles than photos are accepted; an angle without a photo is not.
    if (options.rotations.size() > options.photos.size())
        return Refuse(error, "--rotate gives more angles than there are photos");
    return true;
}

// A pan by (0, 0) or a zoom by 0 would leave the collage as it is.
bool NothingToChange(const PlexaOptions& options, std::string& error) {
    const std::vector<int>& n = options.numbers;
    // The command is compared before the numbers are indexed, since n[2] exists for pan but not
    // for zoom. This relies on CheckEdit having stored the numbers in an initially empty list.
    const bool still = (options.command == "pan" && n[1] == 0 && n[2] == 0) || (options.command == "zoom" && n[1] == 0);
    if (still) error = options.command + " by 0: nothing to change";
    return still;
}

bool CheckEdit(const std::vector<std::string>& operands, PlexaOptions& options, std::string& error) {
    // at() throws for a name not in the table, so the caller looks the command up first.
    const EditShape shape = kEdits.at(options.command);
    // The 1 is FILE itself: replace expects 1 + 1 + 1 = 3 operands, add 1 + 0 + 1 = 2.
    const size_t expected = 1 + shape.numbers + (shape.photo ? 1 : 0);
    if (operands.size() != expected)
        return Refuse(error, options.command + " takes " + std::to_string(expected) + " operands (see plexa help)");
    options.file = operands[0];
    for (int i = 0; i < shape.numbers; ++i) {
        int value;
        if (!ParseInt(operands[1 + i], value))
            return Refuse(error, "bad number '" + operands[1 + i] + "' for " + options.command);
        // Just the leading positions must not be negative; the offsets of pan and the step of zoom
        // may be. Whether a position lies inside the collage is not known here, as the file has
        // not been opened.
        if (i < shape.positions && value < 0)
            return Refuse(error, "bad position " + operands[1 + i] + " for " + options.command +
                                     ": positions count from 0");
        options.numbers.push_back(value);
    }
    // Tells later code how many of the leading numbers are photo positions: 2 for swap, 1 for pan.
    options.positions = shape.positions;
    // The photo comes after the numbers, so it is the last operand; the count check above
    // guarantees it is there.
    if (shape.photo) options.photos = {operands.back()};
    return !NothingToChange(options, error);
}

}  // namespace

bool ParsePlexaCommandLine(const std::vector<std::string>& args, PlexaOptions& options, std::string& error) {
    if (args.empty()) return Refuse(error, "no command given (see plexa help)");
    options.command = args[0];
    std::vector<std::string> operands;
    if (!Parser(args, options, error).Run(operands)) return false;
    // Read after the walk, and by reference, so a command changed by --help is the one seen below.
    const std::string& command = options.command;
    // The dashed forms are tested here because the walk skips the first argument; all three end up
    // as "help".
    if (command == "help" || command == "-h" || command == "--help") {
        options.command = "help";
        return true;
    }
    if (command == "create") return CheckCreate(operands, options, error);
    if (command == "demo") {
        if (!operands.empty()) return Refuse(error, "demo takes no photos");
        // The default name is applied after the walk, so a given -o wins wherever it stood.
        if (options.output.empty()) options.output = "plexa-demo.jpg";
        return true;
    }
    if (command == "info") {
        if (operands.size() != 1) return Refuse(error, "info takes one FILE");
        options.file = operands[0];
        return true;
    }
    if (kEdits.count(command)) return CheckEdit(operands, options, error);
    return Refuse(error, "unknown command '" + command + "' (see plexa help)");
}

// Returns a string literal, which lives as long as the program and must not be freed.
const char* PlexaUsage() {
    return "usage:\n"
           "  plexa create PHOTO... -o OUT.jpg|OUT.png [--size WxH] [--count N]\n"
           "        [--format argb8888|rgb565|yuv420p] [--no-blend] [--no-faces] [--random]\n"
           "        [--rotate DEG,DEG,...] [--layout faces|grid] [--json] [-q] [-v|-vv]\n"
           "  plexa demo [-o OUT]            a collage of the sample photographs\n"
           "  plexa info FILE [--json]       the description stored in a collage\n"
           "  plexa swap FILE I J            exchange the photos of cells I and J\n"
           "  plexa pan FILE I DX DY         move photo I inside its cell\n"
           "  plexa zoom FILE I STEP         STEP < 0 zooms photo I in, STEP > 0 shows more of it\n"
           "  plexa replace FILE I PHOTO     put PHOTO in place of photo I\n"
           "  plexa add FILE PHOTO           add PHOTO to the collage\n"
           "  plexa delete FILE I            remove photo I\n"
           "  edits write over FILE, or to -o OUT\n"
           "  plexa serve [--port N] [--host ADDR] [--dir FOLDER]   the studio: make and edit in the browser\n";
}
