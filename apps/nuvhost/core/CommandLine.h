#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "core/CameraPose.h"
#include "core/RecordFormat.h"
#include "core/ShardSpec.h"
#include "model/UpDirection.h"

namespace nuvhost {

// The settings a run of `play` or `record` applies through the settings panel before it plays.
struct RunSettings {
  enum class Mode { Turntable, Orbital };
  std::optional<float> angle;     // degrees
  std::optional<float> duration;  // seconds
  bool counterClockwise = false;
  bool clockwise = false;  // asked for explicitly (the settings form); the command line has --ccw
  std::optional<Mode> mode;
  std::optional<int> loopMode;  // 1 once, 2 loop, 3 back and forth
  // The first of these options given, for a message naming it; empty when none was.
  std::string firstOption;
};

// What the command line asks for.
struct Invocation {
  enum class Command { Help, Version, Play, Record, Script };
  Command command = Command::Help;

  std::string model;       // play, record: the model file; empty for the built-in scene
  std::string output;      // record: -o FILE
  std::string scriptPath;  // script: the file, or "-" for standard input

  // record of many models into a folder (-o DIR/): each model, in the order given, goes to
  // DIR/<name>.<ext>, recorded by a run of its own.
  bool batch = false;
  std::vector<std::string> models;
  std::optional<RecordFormat::Kind> formatGiven;  // --format
  int jobs = 0;                                   // --jobs; 0: half the processors, at least 1
  std::optional<ShardSpec> shard;
  std::optional<int> shardCount;  // --shard-count, for --shard auto in an indexed job
  // The options each model's own run is given: every option of the command line but -o and
  // those of the batch itself, in the order given.
  std::vector<std::string> forwarded;

  RunSettings run;
  CameraPose camera = CameraPose::Default();
  bool cameraGiven = false;  // without --camera, play and record frame the scene themselves
  int width = 640;
  int height = 480;
  std::string settingsDir;  // empty: the platform's rule
  std::string modulesDir;   // empty: $NUV_MODULE_PATH, else the executable's directory
  std::optional<std::string> logPath;
  // play, record: limits of the model import; no memory limit given: half the machine's memory
  double importSeconds = 60.0;
  std::optional<int> importMemoryMb;
  std::string firstImportOption;  // the first of --import-timeout, --import-memory given
  NUVApplicationHost::Clock clock = NUVApplicationHost::Clock::Virtual;

  // Recordings and their look.
  RecordFormat::Kind format = RecordFormat::Kind::Gif;  // record: of -o's name
  // --angle, --duration, --ccw, --mode and --loop are stored as the settings too.
  bool saveSettings = false;
  struct Colour {
    float rgb[3] = {0.13f, 0.14f, 0.17f};
    bool transparent = false;
  };
  std::optional<Colour> background;  // none given: the renderer's own
  std::optional<float> elevation;    // degrees above the ground of the framed view
  std::optional<float> azimuth;      // degrees about the up axis from the model's front
  float zoom = 1.0f;                 // 1: the scene framed; 2: twice as close
  std::optional<float> fov;          // vertical field of view, degrees
  int msaa = 4;                      // samples per pixel
  std::optional<int> quality;        // record: 0 to 100, for the formats that have one
  // record: threads that code GIF frames; none given: as many as the hardware has, capped.
  std::optional<int> encodeThreads;
  // record: this many poses evenly spaced over one turn, k * angle / N for k = 0 to N - 1,
  // rather than a frame per tick; --duration is then the time the N frames play.
  std::optional<int> frames;
  // record: the frames in one PNG, left to right, top to bottom (--sheet, or -o NAME.png with
  // --frames 1, a sheet of one).
  struct Sheet {
    int columns = 1;
    int rows = 1;
  };
  std::optional<Sheet> sheet;
  std::string firstLookOption;  // the first of these framing options given
  // play, record: how the model is seen. No --up: the axis the file declares, else that of its
  // format's convention.
  std::optional<model::UpDirection> up;
  bool showGrid = true;         // --no-grid
  bool showAxes = true;         // --no-axes
  std::string firstViewOption;  // the first of --up, --no-grid, --no-axes given

  // play, record: the look of the frames, a whole look and flags that each override a part of
  // it; none given: record's studio look, play's technical one. For this run only, like the
  // framing options.
  struct LookOptions {
    enum class Name { Studio, Technical };
    enum class ToneMapping { Neutral, Aces, None };
    enum class Light { Environment, Headlight };
    std::optional<Name> look;
    std::optional<ToneMapping> toneMapping;
    std::optional<float> exposure;             // EV
    std::optional<bool> shadow;                // --shadow soft (true) or off
    std::optional<std::string> environment;    // a Radiance .hdr file
    std::optional<float> environmentRotation;  // degrees
    std::optional<Light> light;
    std::string firstOption;  // the first of them given
  };
  LookOptions looks;

  // play: where it shows. Auto: a window when a display is there and takes a GL 3.3 context,
  // else the terminal.
  enum class Display { Auto, Window, Terminal };
  Display display = Display::Auto;
  bool printLayout = false;     // --print-layout: the window's rectangles as a JSON line
  std::string firstPlayOption;  // the first of --window, --terminal, --print-layout given
};

// Reads the command line (without the program name). Throws a usage HostError naming the
// option or word at fault.
class CommandLine {
 public:
  static Invocation Parse(std::span<const std::string> args);
  static const char* Usage();
};

}  // namespace nuvhost
