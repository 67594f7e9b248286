/*
 * Turns the program's arguments into an Invocation, or throws a usage HostError at the first thing
 * that does not fit. The command is settled first, then one pass over the remaining words fills
 * the result, each option taking its own values by moving the shared position forward. Options may
 * come in any order, so whatever depends on two of them, or on the number of models, waits for the
 * switch on the command after that pass. The usage text is assembled separately, with the window's
 * keys taken from the table of its bindings.
 */
#include "core/CommandLine.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "HostPlatform/numbers/NUVNumberChars.h"
#include "core/ErrorWords.h"
#include "core/HostError.h"
#include "core/NumberWords.h"
#include "core/WindowBindings.h"

namespace nuvhost {

namespace {

// How an error shows a word of the command line: quoted, cut short, one line.
std::string Quote(const std::string& word) {
  return ErrorWords::Printable(ErrorWords::Quoted(word));
}

// The limits, defaults and choices are written out by hand here, and the parser reads none of
// them: the 1764 of --frames repeats kMostFrames, the 64 of the thread options repeats the two
// thread constants, and the range of --exposure repeats the call in LookOption. A check that
// changes below needs its line changed here as well.
const char kUsage[] =
    "usage:\n"
    "  nuvhost play   [MODEL] [OPTIONS]          play with the real clock: in a window when a\n"
    "                                            display is there, else live in the terminal\n"
    "  nuvhost record [MODEL] -o FILE [OPTIONS]  one run, rendered frame by frame, to FILE in\n"
    "                                            the format of its extension: .gif (an animated\n"
    "                                            GIF, also for a name without an extension),\n"
    "                                            .mp4 (H.264), .webm (VP9), .webp (animated\n"
    "                                            WebP), or numbered PNG frames when FILE ends\n"
    "                                            in /; '-', a FIFO or a device gets the GIF (or\n"
    "                                            FILE's format) as a stream\n"
    "  nuvhost record MODEL... -o DIR/ [OPTIONS] each model to DIR/<name>.<ext> (--format), by\n"
    "                                            a process of its own, --jobs at a time: <name>\n"
    "                                            is the stem of the model's file (a/x.obj: x),\n"
    "                                            and a stem met again takes -2, -3, ... in the\n"
    "                                            order given (b/x.stl: x-2); one line per model\n"
    "                                            and a summary; a model that fails does not\n"
    "                                            stop the others (one MODEL too, given with\n"
    "                                            --format, --jobs or --shard)\n"
    "  nuvhost script FILE [OPTIONS]             run a session script; '-' reads standard input\n"
    "  nuvhost --help | --version\n"
    "  (after '--' every word is a MODEL or FILE, even one beginning with '-')\n"
    "\n"
    "options:\n"
    "  --angle DEG --duration S --ccw --mode turntable|orbital\n"
    "                              settings for this run (play, record), applied through the\n"
    "                              settings panel as its controls take them: the angle within\n"
    "                              1..360 degrees, the duration within 1..60 s (--duration 90\n"
    "                              turns in 60 s); with any of them the turn is clockwise\n"
    "                              unless --ccw; like --loop, for this run only: the stored\n"
    "                              settings stay as they were. record notes a value bounded,\n"
    "                              and takes a stored angle or duration beyond the limits as\n"
    "                              the nearer limit for its run\n"
    "  --mode turntable|orbital    turntable: the lights go with the camera, so the model seems\n"
    "                              to turn under fixed studio lights; orbital: the lights stay\n"
    "                              in the scene as the camera goes round it\n"
    "  --loop once|loop|bounce     loop mode (play, record)\n"
    "  --save-settings             store --angle, --duration, --ccw, --mode and --loop as the\n"
    "                              settings, as the settings panel would\n"
    "  --camera OX OY OZ SX SY SZ UX UY UZ FOCUS\n"
    "                              start camera: origin, sight, up (across the sight),\n"
    "                              focus distance (default: play and record frame the scene\n"
    "                              from above; a script looks from 8 -8 6 at 0 0 0.5, Z up)\n"
    "                              in the world of MODEL centred on the middle of its bounds\n"
    "  --format gif|mp4|webm|webp|png\n"
    "                              the format of each model of record MODEL... -o DIR/ (default\n"
    "                              gif; png: a folder DIR/<name>/ of frames each); with -o FILE\n"
    "                              it must agree with FILE's extension\n"
    "  --jobs N                    models recorded at once (default: half the processors, at\n"
    "                              least 1)\n"
    "  --shard I/N                 record every N-th model of the list from the I-th (0-based,\n"
    "                              in the order given); names are those of the whole list\n"
    "  --shard auto                the shard of this task of a Slurm job array\n"
    "                              (SLURM_ARRAY_TASK_ID of SLURM_ARRAY_TASK_COUNT)\n"
    "  --shard-count N             with --shard auto: the shard of an indexed job\n"
    "                              (JOB_COMPLETION_INDEX of N)\n"
    "  --size WxH                  image size of the viewer, the window's first size (default\n"
    "                              640x480)\n"
    "  --window                    play: in a window (an error without a display)\n"
    "  --terminal                  play: in the terminal, even with a display\n"
    "  --print-layout              play: after the window's first frame, print its controls'\n"
    "                              rectangles (a tooltip shown as tooltip/TEXT) as one JSON\n"
    "                              line\n"
    "  --background COLOR          #rrggbb, a name (black, white, grey, red, green, blue, ...)\n"
    "                              or transparent (PNG, GIF, WebM, WebP; not MP4)\n"
    "  --quality Q                 0 (smallest) to 100 (best) for .mp4, .webm and .webp: the\n"
    "                              encoder's constant quality (default 75)\n"
    "  --elevation DEG             height of the framed view above the ground, -89 to 89\n"
    "                              (default 28)\n"
    "  --azimuth DEG               where the framed view looks from, about the up axis: 0\n"
    "                              the model's front, 90 its right side (+X for a Y or Z up\n"
    "                              axis), counter-clockwise seen from above; -360 to 360\n"
    "                              (default 35)\n"
    "  --zoom F                    1 frames the scene (its bounding sphere fills 90 % of the\n"
    "                              image's narrower side), 2 comes twice as close (0.01 to 100)\n"
    "  --fov DEG                   vertical field of view, 1 to 170 (default 40); --camera\n"
    "                              wins over --elevation, --azimuth and --zoom\n"
    "  --msaa 1|2|4|8              samples per pixel (default 4; 1 is fastest)\n"
    "  --encode-threads N          threads that code the GIF's or PNG frames while the next\n"
    "                              ones are drawn, and the videos' and WebP's encoders use, 1\n"
    "                              to 64 (record; default: the hardware's threads, at most 8;\n"
    "                              1 codes each frame in turn); the output is the same byte\n"
    "                              for byte whatever N\n"
    "  --render-threads N          renderers that draw frames at once, each on a thread of its\n"
    "                              own, 1 to 64 (record; default: the processors' share of\n"
    "                              each, the software GL's rasteriser threads counted; 1 draws\n"
    "                              each frame in turn); the output is the same byte for byte\n"
    "                              whatever N\n"
    "  --frames N                  record: N poses evenly spaced over one turn (at k * angle / N,\n"
    "                              k = 0 to N - 1: a full turn does not show its first pose\n"
    "                              again), 1 to 1764, for every format; --duration is then the\n"
    "                              time the N frames play. --frames 1 is a still: -o NAME.png\n"
    "                              writes it as one PNG\n"
    "  --sheet COLSxROWS           record: the frames in one sprite-sheet PNG (-o NAME.png, or\n"
    "                              --format png for many models), left to right, top to bottom;\n"
    "                              --frames defaults to COLS*ROWS and must equal it\n"
    "  --settings-dir DIR          where settings repositories live (default: $NUV_SETTINGS_DIR,\n"
    "                              else $XDG_CONFIG_HOME/nuvhost, else ~/.config/nuvhost)\n"
    "  --modules DIR               where libNUVRbaTurntable.so is (default: $NUV_MODULE_PATH,\n"
    "                              else the directory of nuvhost, then the platform's\n"
    "                              modules folder, LIBDIR/NUVRbaTurntable/modules installed)\n"
    "  --log FILE                  write the session log to FILE ('-': standard output; a script\n"
    "                              logs to standard output by default)\n"
    "  --import-timeout S          give up reading MODEL after S seconds (play, record; default "
    "60)\n"
    "  --import-memory MB          give up reading MODEL when it needs more than MB megabytes\n"
    "                              (play, record; default half the machine's memory)\n"
    "  --clock virtual|real        clock of a script (default virtual)\n"
    "  --up +X|-X|+Y|-Y|+Z|-Z      the model's up axis (play, record; default: the one the file\n"
    "                              declares, else +Z for STL, 3MF and AMF, +Y for the rest)\n"
    "  --no-grid --no-axes         leave out the ground grid or the axis gizmo (play, record)\n"
    "  --look studio|technical     how frames look (play, record): studio (record's default)\n"
    "                              lights the model by a studio environment with a soft contact\n"
    "                              shadow on a light neutral background, no grid or axes;\n"
    "                              technical (play's default) has a simple headlight, the ground\n"
    "                              grid and a corner axis gizmo on a dark background; the flags\n"
    "                              below, --background, --no-grid and --no-axes each override\n"
    "                              a part of it\n"
    "  --light environment|headlight\n"
    "                              image-based studio light, or the simple technical light\n"
    "  --environment FILE.hdr      a Radiance HDR image as the environment light (default: a\n"
    "                              built-in studio)\n"
    "  --environment-rotation DEG  the environment turned about the up axis, -360 to 360\n"
    "  --shadow soft|off           the contact shadow under the model (over a transparent\n"
    "                              background it keeps its alpha; a transparent GIF, whose\n"
    "                              pixels are clear or opaque, leaves it out unless asked)\n"
    "  --tone-mapping neutral|aces|none\n"
    "                              how bright light fits the image (default neutral)\n"
    "  --exposure EV               brighter (above 0) or darker by 2^EV, -16 to 16 (default 0)\n";

// Kept apart from kUsage because Usage() puts the window's keys between the two. The statuses are
// those HostApplication::Run answers, with 128+N coming from the HostError that PlayCommand throws
// after a signal.
const char kStatus[] =
    "exit status: 0 success, 2 usage or script error, 1 any other failure (a model of many\n"
    "that failed), 128+N after signal N\n";

// More threads than this only take memory: the frames come from one renderer.
constexpr int kMostEncodeThreads = 64;
// Each renderer holds its own frame buffers and compiles its own shaders.
constexpr int kMostRenderThreads = 64;
// The poses of --frames are ticks of a turn of at most the panel's 60 s.
constexpr int kMostFrames = 60000 / 34;
// Most readers of PNG refuse a side longer than this, and a sheet is held whole in memory.
constexpr long long kMostSheetSide = 1000000;
// 268435456 pixels. Both limits are needed: a sheet of 20000x20000 is well within the side limit,
// yet its 400 million pixels are over this one.
constexpr long long kMostSheetPixels = 1LL << 28;

// Reads one command line, once: the position and the remembered words are never reset, so each
// parse needs a new Parser. It borrows the arguments, and Value and NonEmpty return references
// into them, so the caller's strings must outlive the parse. Whatever ends up in the Invocation is
// copied.
class Parser {
 public:
  explicit Parser(std::span<const std::string> args) : args_(args) {}

  Invocation Run() {
    Invocation result;
    // Every word before "--" is looked at, even one that stands where an option's value would:
    // `play --log --help` shows the help, while `play -- --help` names a model. The result is
    // returned just as it was constructed, so help depends on Help being the default command of
    // Invocation.
    for (const std::string& arg : args_) {
      if (arg == "--") break;              // what follows is a file's name
      if (arg == "--help") return result;  // help wins over anything else on the line
    }
    // Comes before the first use of args_[0], which an empty command line does not have.
    if (args_.empty()) throw HostError::Usage("no command given (try 'nuvhost --help')");
    const std::string& command = args_[0];
    if (command == "--version") {
      if (args_.size() > 1) throw HostError::Usage("--version takes no other argument");
      result.command = Invocation::Command::Version;
      return result;
    }
    // The command must be known before the options are read, since several of them are refused on
    // the spot when it is not record. It has to be the very first word: `--size 800x600 play` is
    // refused for the option, and so is a leading "--".
    if (command == "play")
      result.command = Invocation::Command::Play;
    else if (command == "record")
      result.command = Invocation::Command::Record;
    else if (command == "script")
      result.command = Invocation::Command::Script;
    else if (command.starts_with("-"))
      throw HostError::Usage("option " + ErrorWords::Printable(ErrorWords::Cut(command)) +
                             " before the command (try 'nuvhost --help')");
    else
      throw HostError::Usage("unknown command " + Quote(command) + " (try 'nuvhost --help')");

    // Words that are not options are just gathered here. Whether one is a script or a model, and
    // how many are allowed, is decided in the switch, once the options that make a batch are
    // known.
    std::vector<std::string> positional;
    // The clock's value cannot tell whether --clock was given, as `--clock virtual` names the
    // default. Play and record refuse the option even then, so its presence is kept apart.
    bool clockGiven = false;
    // After "--" every word is a file, so that a model or script whose name begins with '-'
    // can be given as it is.
    bool optionsEnded = false;
    next_ = 1;
    while (next_ < args_.size()) {
      // The option's own position, kept because next_ moves past its values; the two together mark
      // the words to forward at the end of the loop.
      const std::size_t at = next_;
      const std::string& arg = args_[next_++];
      // A lone "-" counts as a word: it is a script's standard input, and is refused later as a
      // model. A negative number after an option never gets here, because the option has already
      // taken it as its value.
      if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
        positional.push_back(arg);
        continue;
      }
      if (arg == "--") {
        optionsEnded = true;
        continue;
      }
      bool forward = true;  // to each model's own run of a batch
      if (arg == "--angle") {
        // Not bounded here. As the usage text says, the settings panel brings the angle within its
        // limits when the run applies it.
        result.run.angle = Float(arg);
        RunOption(result, arg);
      } else if (arg == "--duration") {
        const float seconds = Float(arg);
        // The negation refuses NaN as well as 0 and below. A value that is too long passes: 90 is
        // accepted here and brought down to 60 by the panel.
        if (!(seconds > 0.f)) throw HostError::Usage("--duration: must be above 0 seconds");
        result.run.duration = seconds;
        RunOption(result, arg);
      } else if (arg == "--ccw") {
        result.run.counterClockwise = true;
        RunOption(result, arg);
      } else if (arg == "--mode") {
        const std::string& mode = Value(arg);
        if (mode == "turntable")
          result.run.mode = RunSettings::Mode::Turntable;
        else if (mode == "orbital")
          result.run.mode = RunSettings::Mode::Orbital;
        else
          throw HostError::Usage("--mode: " + Quote(mode) + " is not turntable or orbital");
        RunOption(result, arg);
      } else if (arg == "--loop") {
        const std::string& loop = Value(arg);
        if (loop == "once")
          result.run.loopMode = 1;
        else if (loop == "loop")
          result.run.loopMode = 2;
        else if (loop == "bounce")
          result.run.loopMode = 3;
        else
          throw HostError::Usage("--loop: " + Quote(loop) + " is not once, loop or bounce");
        RunOption(result, arg);
      } else if (arg == "--camera") {
        // The count is checked before subspan, whose behaviour is undefined past the end of the
        // arguments. next_ is never beyond the end, so the subtraction cannot wrap round. The ten
        // words are taken by position, which is why -8 is read as a number and not as an option.
        if (args_.size() - next_ < 10)
          throw HostError::Usage("--camera: needs 10 numbers (OX OY OZ SX SY SZ UX UY UZ FOCUS)");
        // Unusable may run only on a pose that Parse accepted, since it divides by the largest
        // component of each direction. The first problem found is the one reported.
        std::string problem = CameraPose::Parse(args_.subspan(next_, 10), result.camera);
        // A script may set any camera the platform takes; a start camera must give a view.
        if (problem.empty()) problem = result.camera.Unusable();
        if (!problem.empty()) throw HostError::Usage("--camera: " + problem);
        // Value was not used for these ten words, so the position has to be moved by hand;
        // otherwise the numbers would be read again as models and options.
        next_ += 10;
        result.cameraGiven = true;
      } else if (arg == "--size") {
        Size(Value(arg), result);
      } else if (arg == "--settings-dir") {
        result.settingsDir = NonEmpty(arg);
      } else if (arg == "--modules") {
        result.modulesDir = NonEmpty(arg);
      } else if (arg == "--log") {
        result.logPath = NonEmpty(arg);
      } else if (arg == "--clock") {
        const std::string& clock = Value(arg);
        if (clock == "virtual")
          result.clock = NUVApplicationHost::Clock::Virtual;
        else if (clock == "real")
          result.clock = NUVApplicationHost::Clock::Real;
        else
          throw HostError::Usage("--clock: " + Quote(clock) + " is not virtual or real");
        clockGiven = true;
      } else if (arg == "--import-timeout") {
        const float seconds = Float(arg);
        if (!(seconds > 0.f) || !(seconds <= 86400.f))
          throw HostError::Usage("--import-timeout: must be above 0 and at most 86400 seconds");
        result.importSeconds = seconds;
        if (result.firstImportOption.empty()) result.firstImportOption = arg;
      } else if (arg == "--import-memory") {
        const std::string& word = Value(arg);
        const auto megabytes = NumberWords::ParseInt(word);
        if (!megabytes || *megabytes < 1)
          throw HostError::Usage("--import-memory: " + Quote(word) +
                                 " is not a whole number of MB, 1 or more");
        result.importMemoryMb = *megabytes;
        if (result.firstImportOption.empty()) result.firstImportOption = arg;
      } else if (RecordingOption(arg, result) || LookOption(arg, result)) {
      } else if (arg == "--up" || arg == "--no-grid" || arg == "--no-axes") {
        if (arg == "--up") {
          const std::string& word = Value(arg);
          result.up = model::UpDirection::Parse(word);
          // The sign is required here in addition to what Parse accepts, so an axis without one is
          // refused. The first character is read only once Parse has given a direction.
          if (!result.up || (word.front() != '+' && word.front() != '-'))
            throw HostError::Usage("--up: " + Quote(word) + " is not +X, -X, +Y, -Y, +Z or -Z");
        } else if (arg == "--no-grid") {
          result.showGrid = false;
        } else {
          result.showAxes = false;
        }
        if (result.firstViewOption.empty()) result.firstViewOption = arg;
      } else if (arg == "--encode-threads") {
        // The command is checked before the value is read, so `play --encode-threads` is told that
        // the option is for record, not that its value is missing.
        if (result.command != Invocation::Command::Record)
          throw HostError::Usage("--encode-threads is for record only");
        const std::string& word = Value(arg);
        const auto threads = NumberWords::ParseInt(word);
        if (!threads || *threads < 1 || *threads > kMostEncodeThreads)
          throw HostError::Usage("--encode-threads: " + Quote(word) +
                                 " is not a whole number from 1 to " +
                                 std::to_string(kMostEncodeThreads));
        result.encodeThreads = *threads;
      } else if (arg == "--render-threads") {
        if (result.command != Invocation::Command::Record)
          throw HostError::Usage("--render-threads is for record only");
        const std::string& word = Value(arg);
        const auto threads = NumberWords::ParseInt(word);
        if (!threads || *threads < 1 || *threads > kMostRenderThreads)
          throw HostError::Usage("--render-threads: " + Quote(word) +
                                 " is not a whole number from 1 to " +
                                 std::to_string(kMostRenderThreads));
        result.renderThreads = *threads;
      } else if (arg == "--frames") {
        if (result.command != Invocation::Command::Record)
          throw HostError::Usage("--frames is for record only");
        const std::string& word = Value(arg);
        const auto frames = NumberWords::ParseInt(word);
        // kMostFrames is a whole-number division, 60000 / 34 = 1764, so 1764 is accepted and 1765
        // refused.
        if (!frames || *frames < 1 || *frames > kMostFrames)
          throw HostError::Usage("--frames: " + Quote(word) + " is not a whole number from 1 to " +
                                 std::to_string(kMostFrames));
        result.frames = *frames;
      } else if (arg == "--sheet") {
        if (result.command != Invocation::Command::Record)
          throw HostError::Usage("--sheet is for record only");
        // The text is kept as it was typed because the sheet is judged again after the loop,
        // against --frames, --size and the format, and those messages quote it.
        sheetWord_ = Value(arg);
        result.sheet = Sheet(sheetWord_);
      } else if (arg == "--window" || arg == "--terminal" || arg == "--print-layout") {
        if (arg == "--print-layout") {
          result.printLayout = true;
        } else {
          const Invocation::Display display =
              arg == "--window" ? Invocation::Display::Window : Invocation::Display::Terminal;
          // Auto means that neither was given yet. The same option twice is accepted; only the two
          // different ones together are refused, in whichever order they come.
          if (result.display != Invocation::Display::Auto && result.display != display)
            throw HostError::Usage(arg + ": --window and --terminal exclude each other");
          result.display = display;
        }
        if (result.firstPlayOption.empty()) result.firstPlayOption = arg;
      } else if (arg == "-o") {
        if (result.command != Invocation::Command::Record)
          throw HostError::Usage("-o is for record only");
        // The value must not be empty, because an empty output stands for "no -o" everywhere else:
        // in the test for a second one just below, in RecordOutput and in the check that a
        // recording has an output.
        const std::string& output = NonEmpty(arg);
        // The last of two would win silently: a wrapper's own -o and a user's, say.
        if (!result.output.empty()) Twice(arg, result.output, output);
        result.output = output;
        // Kept out of the forwarded words: in a batch this names the folder of them all, while
        // each model's own run writes to a path inside it.
        forward = false;
      } else if (BatchOption(arg, result)) {
        // BatchOption has read and checked the value by now, so `play --jobs x` complains about x,
        // and `play --jobs 2` about the command.
        if (result.command != Invocation::Command::Record)
          throw HostError::Usage(arg + " is for record only");
        // --format is left out because it does not by itself make a batch: with one model and a
        // file it merely has to agree with the file's extension. The other three make a batch even
        // of a single model.
        if (firstBatchOption_.empty() && arg != "--format") firstBatchOption_ = arg;
        forward = false;
      } else {
        // Reached by every word that begins with '-' and is no known option, a file's name
        // included; such a file has to be given after "--".
        throw HostError::Usage("unknown option " + Quote(arg) + " (try 'nuvhost --help')");
      }
      // Copies the option with its values, from its own position up to the next unread word. In
      // `record a.obj --size 800x600` the option is at 2 and next_ is 4, so both words are copied;
      // --ccw copies one. Models and "--" continue the loop earlier and are never forwarded.
      if (forward)
        result.forwarded.insert(result.forwarded.end(), args_.begin() + static_cast<long>(at),
                                args_.begin() + static_cast<long>(next_));
    }
    // Tested after the loop so that --shard-count may come before --shard. A shard given as I/N
    // already holds its count, so the option is refused with it as well as without any --shard.
    if (result.shardCount && !(result.shard && result.shard->Automatic()))
      throw HostError::Usage("--shard-count is for --shard auto");

    switch (result.command) {
      case Invocation::Command::Script:
        if (positional.empty()) throw HostError::Usage("script: no script file given");
        if (positional.size() > 1)
          throw HostError::Usage("script: unexpected argument " + Quote(positional[1]));
        result.scriptPath = positional[0];
        // A script sets what it plays with its own commands.
        if (!result.run.firstOption.empty())
          throw HostError::Usage(result.run.firstOption +
                                 " is for play and record; a script sets it with its commands");
        // The loop accepted these options without looking at the command. Each group noted the
        // first of its options, so that the message can name the very word the user typed.
        if (!result.firstImportOption.empty())
          throw HostError::Usage(result.firstImportOption + " is for play and record");
        if (!result.firstLookOption.empty())
          throw HostError::Usage(result.firstLookOption + " is for play and record");
        if (result.saveSettings) throw HostError::Usage("--save-settings is for play and record");
        if (!result.firstViewOption.empty())
          throw HostError::Usage(result.firstViewOption + " is for play and record");
        if (!result.looks.firstOption.empty())
          throw HostError::Usage(result.looks.firstOption + " is for play and record");
        if (!result.firstPlayOption.empty())
          throw HostError::Usage(result.firstPlayOption + " is for play only");
        break;
      case Invocation::Command::Record:
        // Many models, or one with a batch's option, go into a folder; --format with one model
        // into a file only says what the file must be.
        result.batch = positional.size() > 1 || !firstBatchOption_.empty() ||
                       (result.formatGiven && RecordOutput(result.output) == Output::Folder);
        // `record a.obj -o out/` is no batch: one model, no batch option and no --format, so out/
        // receives the frames themselves. Adding `--format png` makes it one, and the frames go to
        // a folder for the model inside out/. A batch leaves the switch here instead of going on
        // to the rules for a single output.
        if (result.batch) {
          Batch(result, positional, clockGiven);
          break;
        }
        if (result.output.empty()) throw HostError::Usage("record: no output given (-o FILE)");
        // Both names are compared with the literal "-", which stands for standard output in either
        // option. A log path that was not given equals no text, so this test and the next pass
        // without --log.
        if (result.output == "-" && result.logPath == "-")
          throw HostError::Usage("-o - and --log - would both write to standard output");
        // The recording would take the log's place when it is done.
        if (result.logPath == result.output)
          throw HostError::Usage("--log " + Quote(result.output) +
                                 ": is the -o file too; the recording would replace the log");
        // Has to come before the format is worked out and checked: it refuses a sheet that
        // disagrees with --frames, and sets the frame count of one that stands alone.
        Poses(result);
        // The second argument says that the run makes a single image, either a sheet or the one
        // still of `--frames 1`.
        result.format = RecordFormat::Of(result.output, result.sheet || result.frames == 1);
        // A PNG written to a file always carries a sheet from here on: a still without --sheet
        // gets a default one. A folder does not enter this branch, so `--sheet 4x4 -o out/` goes
        // on to the next one and is refused.
        if (result.format == RecordFormat::Kind::Png &&
            RecordOutput(result.output) == Output::File) {
          if (!result.sheet) result.sheet = Invocation::Sheet{};
        } else if (result.sheet) {
          throw HostError::Usage(
              "--sheet " + Quote(sheetWord_) + ": " + ErrorWords::Cut(result.output) + " is " +
              RecordFormat::Describe(result.format) + "; a sheet is one PNG file (-o NAME.png)");
        }
        // Compared once the format is known from the name: `--format mp4 -o a.webm` is an error,
        // and neither of the two wins over the other.
        if (result.formatGiven && *result.formatGiven != result.format)
          throw HostError::Usage(std::string("--format ") +
                                 RecordFormat::Extension(*result.formatGiven) + ": " +
                                 ErrorWords::Cut(result.output) + " is " +
                                 RecordFormat::Describe(result.format) + " by its name");
        CheckFormatFits(result, ErrorWords::Cut(result.output));
        [[fallthrough]];
      // A recording to one output falls through to here, as it takes its model by the same rules
      // as play: at most one, and never "-". Without a model the field is left alone, which stands
      // for the built-in scene.
      case Invocation::Command::Play:
        if (positional.size() > 1)
          throw HostError::Usage(args_[0] + ": unexpected argument " + Quote(positional[1]));
        if (!positional.empty()) {
          if (positional[0] == "-") throw HostError::Usage(args_[0] + ": '-' is not a model file");
          result.model = positional[0];
        }
        if (clockGiven) throw HostError::Usage("--clock is for script only");
        if (result.command == Invocation::Command::Record && !result.firstPlayOption.empty())
          throw HostError::Usage(result.firstPlayOption + " is for play only");
        // Left until both options have been read, as either may come first. With the display left
        // to be chosen, --print-layout is accepted.
        if (result.printLayout && result.display == Invocation::Display::Terminal)
          throw HostError::Usage("--print-layout: the terminal has no window to lay out");
        break;
      // Help and Version have returned before the options were read.
      default:
        break;
    }
    return result;
  }

 private:
  enum class Output { None, Folder, File };
  // Judges by the text alone and never looks at the disk: a folder that exists but is given as
  // "out" is a File, and "out/" is a Folder whether it exists or not. "-" is a File too.
  static Output RecordOutput(const std::string& output) {
    if (output.empty()) return Output::None;
    return output.back() == '/' ? Output::Folder : Output::File;
  }

  // The options of a record of many models; false for another option.
  bool BatchOption(const std::string& arg, Invocation& result) {
    // Each branch takes the option's value itself and throws when it is wrong, so true means the
    // option and its value are both done with. The caller then checks the command.
    if (arg == "--format") {
      const std::string& word = Value(arg);
      result.formatGiven = RecordFormat::Named(word);
      if (!result.formatGiven)
        throw HostError::Usage("--format: " + Quote(word) + " is not gif, mp4, webm, webp or png");
    } else if (arg == "--jobs") {
      const std::string& word = Value(arg);
      const auto jobs = NumberWords::ParseInt(word);
      if (!jobs || *jobs < 1 || *jobs > 1024)
        throw HostError::Usage("--jobs: " + Quote(word) + " is not a whole number from 1 to 1024");
      result.jobs = *jobs;
    } else if (arg == "--shard") {
      const std::string& word = Value(arg);
      // The repetition is reported before the second value is parsed, so `--shard 0/2 --shard x`
      // is told of the two options and not of x. The first value is quoted from shardWord_, which
      // holds it as typed.
      if (result.shard) Twice(arg, shardWord_, word);
      result.shard = ShardSpec::Parse(word);
      shardWord_ = word;
    } else if (arg == "--shard-count") {
      const std::string& word = Value(arg);
      if (result.shardCount) Twice(arg, std::to_string(*result.shardCount), word);
      const auto count = NumberWords::ParseInt(word);
      if (!count || *count < 1)
        throw HostError::Usage("--shard-count: " + Quote(word) +
                               " is not a whole number, 1 or more");
      result.shardCount = *count;
    } else {
      return false;
    }
    return true;
  }

  // record A B C -o DIR/: what each model's own run cannot check for it.
  // What the output's format cannot do with the other options given; `named` names the output
  // in the message (the file, or --format for a folder of many).
  static void CheckFormatFits(const Invocation& result, const std::string& named) {
    // Needs the format and the size to be final, so both callers run it after the loop and after
    // setting the format. The text is the common start of two messages: 641x480 into a.mp4 gives
    // "--size 641x480: a.mp4 is an MP4 video, which needs an even width and height".
    const std::string size = "--size " + std::to_string(result.width) + "x" +
                             std::to_string(result.height) + ": " + named;
    // Without --quality nothing is refused here, whatever the format.
    if (result.quality &&
        (result.format == RecordFormat::Kind::Gif || result.format == RecordFormat::Kind::Png))
      throw HostError::Usage("--quality: " + named + " is " +
                             RecordFormat::Describe(result.format) +
                             ", which has no quality setting (it is for .mp4, .webm, .webp)");
    // H.264's 4:2:0 pixels come in pairs of rows and columns.
    if (result.format == RecordFormat::Kind::Mp4 &&
        (result.width % 2 != 0 || result.height % 2 != 0))
      throw HostError::Usage(size + " is an MP4 video, which needs an even width and height");
    // The format's own limit, one pixel short of --size's.
    if (result.format == RecordFormat::Kind::WebP &&
        (result.width > 16383 || result.height > 16383))
      throw HostError::Usage(size +
                             " is an animated WebP, which is at most 16383 pixels wide and high");
    // Concerns only a transparent background that was asked for; a colour, or no --background at
    // all, passes with every format.
    if (result.background && result.background->transparent &&
        !RecordFormat::HasAlpha(result.format))
      throw HostError::Usage("--background transparent: " + named + " is " +
                             RecordFormat::Describe(result.format) +
                             ", which has no transparency (use .webm, .webp, .gif or PNG "
                             "frames)");
  }

  // Checks a record of many models before any of them starts: the folder first, then the models,
  // then what the format and the poses allow. The models must share all of this, as the options
  // apply to each of them alike.
  void Batch(Invocation& result, const std::vector<std::string>& positional, bool clockGiven) {
    // The start of a reason that both output errors finish with "into a folder", chosen by what
    // made this a batch. Three models give "3 models go", a single model with --jobs gives "--jobs
    // records models", and --format speaks for itself only when neither of those applies.
    const std::string why = positional.size() > 1 ? std::to_string(positional.size()) + " models go"
                            : firstBatchOption_.empty() ? std::string("--format records models")
                                                        : firstBatchOption_ + " records models";
    // "-" counts as a file here, so many models cannot be sent to standard output.
    switch (RecordOutput(result.output)) {
      case Output::None:
        throw HostError::Usage("record: no output folder given (-o DIR/): " + why +
                               " into a folder");
      case Output::File:
        throw HostError::Usage("-o " + Quote(result.output) + ": " + why +
                               " into a folder: end it with '/'");
      case Output::Folder:
        break;
    }
    // A batch option makes a batch even without a model, as in `record --jobs 2 -o out/`, and the
    // built-in scene has no file name from which to name its output.
    if (positional.empty())
      throw HostError::Usage("record: no model given for " + ErrorWords::Cut(result.output) +
                             " (the built-in scene records to one file)");
    // The option loop lets "-" through as a word, so it is refused here, before the list is handed
    // on.
    for (const std::string& model : positional)
      if (model == "-") throw HostError::Usage("record: '-' is not a model file");
    result.models = positional;
    // A folder has no extension to tell the format, so it comes from --format or is GIF. It has to
    // be set before the sheet and format checks below, which read it.
    result.format = result.formatGiven.value_or(RecordFormat::Kind::Gif);
    Poses(result);
    if (result.sheet && result.format != RecordFormat::Kind::Png)
      throw HostError::Usage("--sheet " + Quote(sheetWord_) + ": --format " +
                             RecordFormat::Extension(result.format) + " is " +
                             RecordFormat::Describe(result.format) +
                             "; a sheet is one PNG file per model (--format png)");
    CheckFormatFits(result, std::string("--format ") + RecordFormat::Extension(result.format));
    // Every model's run would write the one log.
    if (result.logPath)
      throw HostError::Usage("--log is for one model at a time, not with -o " +
                             ErrorWords::Cut(result.output));
    if (clockGiven) throw HostError::Usage("--clock is for script only");
  }

  // --frames and --sheet together, and what they exclude.
  void Poses(Invocation& result) const {
    if (result.sheet) {
      // Sheet() keeps each side to at most 1764, so the product is at most 3111696 and fits an
      // int.
      const int tiles = result.sheet->columns * result.sheet->rows;
      if (result.frames && *result.frames != tiles)
        throw HostError::Usage("--sheet " + Quote(sheetWord_) + ": " + std::to_string(tiles) +
                               " tiles for --frames " + std::to_string(*result.frames));
      // Each side may be within its limit while the product is not: 50x40 passes Sheet() but has
      // 2000 tiles.
      if (tiles > kMostFrames)
        throw HostError::Usage("--sheet " + Quote(sheetWord_) + ": " + std::to_string(tiles) +
                               " tiles, more than the " + std::to_string(kMostFrames) +
                               " frames of --frames");
      // The sheet's size in pixels depends on --size, which may follow --sheet on the line; hence
      // this check after the loop. A sheet of 8x4 at 640x480 is 5120x1920, or 9830400 pixels, and
      // passes. The product of the sides can exceed an int, so the factors are widened first.
      const long long wide = static_cast<long long>(result.sheet->columns) * result.width;
      const long long high = static_cast<long long>(result.sheet->rows) * result.height;
      if (wide > kMostSheetSide || high > kMostSheetSide || wide * high > kMostSheetPixels)
        throw HostError::Usage("--sheet " + Quote(sheetWord_) + ": a sheet of " +
                               std::to_string(wide) + "x" + std::to_string(high) +
                               " pixels is more than one PNG should hold (at most " +
                               std::to_string(kMostSheetSide) + " a side, " +
                               std::to_string(kMostSheetPixels) + " in all)");
      // From here on a sheet looks like a run with --frames of that many poses. The
      // --save-settings test just below relies on this to refuse a sheet as well.
      result.frames = tiles;
    }
    // The run turns at a pace of its own to meet the poses: not a duration to store.
    if (result.frames && result.saveSettings)
      throw HostError::Usage(
          "--save-settings: a run of --frames does not turn at its own "
          "duration; store the settings with a run without it");
  }

  static Invocation::Sheet Sheet(const std::string& text) {
    // The first 'x' splits the text: "8x4" gives 8 columns and 4 rows. Without an 'x', or with a
    // part that is not a number, the count becomes 0, which the range test refuses, so one message
    // serves all these cases.
    const auto x = text.find('x');
    const int columns =
        x == std::string::npos ? 0 : NumberWords::ParseInt(text.substr(0, x)).value_or(0);
    const int rows =
        x == std::string::npos ? 0 : NumberWords::ParseInt(text.substr(x + 1)).value_or(0);
    const auto fits = [](int v) { return v >= 1 && v <= kMostFrames; };
    if (!fits(columns) || !fits(rows))
      throw HostError::Usage("--sheet: " + Quote(text) + " is not COLSxROWS (1 to " +
                             std::to_string(kMostFrames) + " each)");
    return Invocation::Sheet{columns, rows};
  }

  // An option that says where the runs go or which of them this one is, given again.
  [[noreturn]] static void Twice(const std::string& option, const std::string& first,
                                 const std::string& second) {
    throw HostError::Usage(option + " given twice: " + Quote(first) + ", then " + Quote(second));
  }

  // Takes the next word as the value whatever it looks like. That lets `--elevation -10` work, and
  // it also means that `--log --ccw` logs to a file named --ccw. Callers rely on the position
  // having moved past the value when this returns.
  const std::string& Value(const std::string& option) {
    if (next_ >= args_.size()) throw HostError::Usage(option + ": needs a value");
    return args_[next_++];
  }

  // For paths, where an empty text would otherwise pass for one that was not given: `--log "$LOG"`
  // with LOG empty is an error and not a run without a log.
  const std::string& NonEmpty(const std::string& option) {
    const std::string& value = Value(option);
    if (value.empty()) throw HostError::Usage(option + ": needs a value");
    return value;
  }

  // Reads the option's value as a float. The work after a failed read serves only to choose
  // between two messages; both of them throw.
  float Float(const std::string& option) {
    const std::string& word = Value(option);
    const auto value = NumberWords::ParseFloat(word);
    if (!value) {
      // A plain number too large for a float is not "not a number".
      double wide = 0.;
      // Reads the word again as a double: 1e40 is too large for a float but finite here, and 1e999
      // is out of range even here, so both are reported as out of range.
      const auto [end, error] =
          NUVNumberChars::FromChars(word.data(), word.data() + word.size(), wide);
      const bool plain =
          !word.empty() && word.find_first_not_of("0123456789.-+eE") == std::string::npos;
      // Both tests are needed. The characters alone would admit "1-2", where reading stops before
      // the end, and reading alone would admit "inf", whose letters are not in the set. Both of
      // these are reported as not a number.
      if (plain && end == word.data() + word.size() &&
          (error == std::errc::result_out_of_range ||
           (error == std::errc() && std::isfinite(wide))))
        throw HostError::Usage(option + ": " + Quote(word) + " is out of range");
      throw HostError::Usage(option + ": " + Quote(word) + " is not a number");
    }
    return *value;
  }

  // A number within [low, high].
  float Within(const std::string& option, float low, float high, bool openLow = false) {
    const float value = Float(option);
    // The bounds themselves are accepted unless openLow is set: --elevation takes -89 and 89 but
    // not 89.5.
    if (value < low || value > high || (openLow && value == low)) {
      throw HostError::Usage(option + ": must be " + (openLow ? "above " : "from ") +
                             Shortest(low) + (openLow ? " and at most " : " to ") + Shortest(high));
    }
    return value;
  }

  // Writes a bound for the message of Within, so that --zoom says "from 0.01 to 100".
  // std::to_string would say 0.010000 and 100.000000; it serves only when the conversion reports
  // an error. The text is taken up to the end that the conversion returns, as the buffer is not a
  // C string.
  static std::string Shortest(float value) {
    char text[32];
    const auto [end, error] = NUVNumberChars::ToChars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
  }

  // The options of recordings and their look; false for another option.
  bool RecordingOption(const std::string& arg, Invocation& result) {
    // Notes the first option that shapes the view, for the message that refuses it in a script.
    // --save-settings and --quality do not call it, because they are refused on their own: the
    // first in the script case of Run, the second right below.
    const auto look = [&] {
      if (result.firstLookOption.empty()) result.firstLookOption = arg;
    };
    if (arg == "--save-settings") {
      result.saveSettings = true;
    } else if (arg == "--background") {
      result.background = Background(Value(arg));
      look();
    } else if (arg == "--elevation") {
      result.elevation = Within(arg, -89.f, 89.f);
      look();
    } else if (arg == "--azimuth") {
      result.azimuth = Within(arg, -360.f, 360.f);
      look();
    } else if (arg == "--zoom") {
      result.zoom = Within(arg, 0.01f, 100.f);
      look();
    } else if (arg == "--fov") {
      result.fov = Within(arg, 1.f, 170.f);
      look();
    } else if (arg == "--quality") {
      // Checked before the value is read, like the other options for record only. Whether the
      // format has a quality setting at all waits for CheckFormatFits, since -o or --format may
      // still follow.
      if (result.command != Invocation::Command::Record)
        throw HostError::Usage("--quality is for record only");
      const std::string& word = Value(arg);
      const auto quality = NumberWords::ParseInt(word);
      if (!quality || *quality < 0 || *quality > 100)
        throw HostError::Usage("--quality: " + Quote(word) +
                               " is not a whole number from 0 to 100");
      result.quality = *quality;
    } else if (arg == "--msaa") {
      const std::string& word = Value(arg);
      const auto samples = NumberWords::ParseInt(word);
      if (!samples || (*samples != 1 && *samples != 2 && *samples != 4 && *samples != 8))
        throw HostError::Usage("--msaa: " + Quote(word) + " is not 1, 2, 4 or 8");
      result.msaa = *samples;
      look();
    } else {
      return false;
    }
    return true;
  }

  // The look and the flags that override its parts; false for another option.
  bool LookOption(const std::string& arg, Invocation& result) {
    using Options = Invocation::LookOptions;
    Options& looks = result.looks;
    // Reads the option's value and answers its place in the list, from 0; a word that is not in
    // the list throws, so callers can count on an index within it. They turn that index into an
    // enumerator or a yes and no, so reordering a list changes what its words mean.
    const auto choice = [&](std::initializer_list<const char*> names) {
      const std::string& word = Value(arg);
      int index = 0;
      for (const char* name : names) {
        if (word == name) return index;
        ++index;
      }
      std::string list;
      index = 0;
      for (const char* name : names) {
        // The number of names still to come after this one, which picks the separator: for three
        // names it is 2, 1, 0, giving "neutral, aces or none".
        const auto left = static_cast<int>(names.size()) - ++index;
        list += std::string(name) + (left > 1 ? ", " : left == 1 ? " or " : "");
      }
      throw HostError::Usage(arg + ": " + Quote(word) + " is not " + list);
    };
    if (arg == "--look") {
      looks.look =
          choice({"studio", "technical"}) == 0 ? Options::Name::Studio : Options::Name::Technical;
    } else if (arg == "--tone-mapping") {
      const int index = choice({"neutral", "aces", "none"});
      looks.toneMapping = index == 0   ? Options::ToneMapping::Neutral
                          : index == 1 ? Options::ToneMapping::Aces
                                       : Options::ToneMapping::None;
    } else if (arg == "--exposure") {
      looks.exposure = Within(arg, -16.f, 16.f);
    } else if (arg == "--shadow") {
      // "soft" is first in the list, so index 0 turns the shadow on and "off" turns it off.
      looks.shadow = choice({"soft", "off"}) == 0;
    } else if (arg == "--environment") {
      looks.environment = NonEmpty(arg);
    } else if (arg == "--environment-rotation") {
      looks.environmentRotation = Within(arg, -360.f, 360.f);
    } else if (arg == "--light") {
      looks.light = choice({"environment", "headlight"}) == 0 ? Options::Light::Environment
                                                              : Options::Light::Headlight;
    } else {
      return false;
    }
    // Reached only when a branch above took the option and its value was good, since another
    // option has returned false and a bad value has thrown. A script is refused with the option
    // noted here.
    if (looks.firstOption.empty()) looks.firstOption = arg;
    return true;
  }

  // Reads a colour name, #rrggbb or "transparent", in upper or lower case. The comparison works on
  // a lowered copy, so that the error can quote the word as it was typed.
  static Invocation::Colour Background(const std::string& word) {
    static const struct {
      const char* name;
      unsigned rgb;
    } kNames[] = {
        {"black", 0x000000}, {"white", 0xffffff},   {"gray", 0x808080},   {"grey", 0x808080},
        {"red", 0xff0000},   {"green", 0x008000},   {"blue", 0x0000ff},   {"yellow", 0xffff00},
        {"cyan", 0x00ffff},  {"magenta", 0xff00ff}, {"orange", 0xffa500}, {"purple", 0x800080},
        {"navy", 0x000080},  {"silver", 0xc0c0c0},
    };
    Invocation::Colour colour;
    std::string lower = word;
    // The cast to unsigned char is needed: std::tolower is undefined for a negative value, which a
    // byte above 127 may be in a plain char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Returns before any colour is looked up, so a transparent background keeps the default rgb of
    // Colour.
    if (lower == "transparent") {
      colour.transparent = true;
      return colour;
    }
    // Optional rather than a plain number, because 0 is a colour, black, and cannot stand for "not
    // found".
    std::optional<unsigned> rgb;
    for (const auto& named : kNames)
      if (lower == named.name) rgb = named.rgb;
    // The length, the '#' and the digits are all checked before std::stoul, which would otherwise
    // throw an exception of its own on a word without digits. Exactly six digits are taken, so the
    // short form #fff is refused.
    if (!rgb && lower.size() == 7 && lower[0] == '#' &&
        lower.find_first_not_of("0123456789abcdef", 1) == std::string::npos)
      rgb = static_cast<unsigned>(std::stoul(lower.substr(1), nullptr, 16));
    if (!rgb)
      throw HostError::Usage("--background: " + Quote(word) +
                             " is not #rrggbb, a colour name (black, white, grey, red, ...) or "
                             "transparent");
    // Shifts of 16, 8 and 0 pick red, green and blue in turn, scaled so that 255 becomes 1.
    // Orange, 0xffa500, gives 1, 165 / 255 = 0.647 and 0.
    for (int i = 0; i < 3; ++i)
      colour.rgb[i] = static_cast<float>((*rgb >> (16 - 8 * i)) & 0xffu) / 255.f;
    return colour;
  }

  // Marks that the run's settings were touched, keeping the first such option for the message that
  // refuses it in a script.
  static void RunOption(Invocation& result, const std::string& option) {
    if (result.run.firstOption.empty()) result.run.firstOption = option;
  }

  static void Size(const std::string& text, Invocation& result) {
    // "800x600" is split at the first 'x' into 800 and 600; "800" alone has none, and both numbers
    // become 0.
    const auto x = text.find('x');
    // 0 for a missing or unreadable number, which does not fit.
    const int width =
        x == std::string::npos ? 0 : NumberWords::ParseInt(text.substr(0, x)).value_or(0);
    const int height =
        x == std::string::npos ? 0 : NumberWords::ParseInt(text.substr(x + 1)).value_or(0);
    // The widest range that holds whatever the format. CheckFormatFits narrows it once the format
    // is known, for instance to even sizes for MP4.
    const auto fits = [](int v) { return v >= 1 && v <= 16384; };
    if (!fits(width) || !fits(height))
      throw HostError::Usage("--size: " + Quote(text) + " is not WxH (1 to 16384 pixels each)");
    result.width = width;
    result.height = height;
  }

  // Borrowed from the caller of Parse, not copied.
  std::span<const std::string> args_;
  // The next unread word; it never passes the end of args_. It starts behind the command, and each
  // value taken moves it forward.
  std::size_t next_ = 0;
  std::string firstBatchOption_;  // the first of --jobs, --shard, --shard-count
  std::string shardWord_;         // --shard's value as given
  std::string sheetWord_;         // --sheet's value as given
};

}  // namespace

// A new Parser for each call, so nothing of one command line remains for the next.
Invocation CommandLine::Parse(std::span<const std::string> args) {
  return Parser(args).Run();
}

// Answers a pointer into a text that is built on the first call and kept until the program ends,
// so callers may hold it and must not free it.
const char* CommandLine::Usage() {
  // The window's keys come from the table its help overlay shows.
  static const std::string text =
      std::string(kUsage) + "\nkeys and mouse of the window (h, ? or F1 there shows them):\n" +
      WindowBindings::Text() + "\n" + kStatus;
  return text.c_str();
}

}  // namespace nuvhost
