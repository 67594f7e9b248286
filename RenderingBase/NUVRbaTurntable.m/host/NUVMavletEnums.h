#pragma once

// Values exchanged between the host's player and an experience's components.
// Each has a fixed underlying type: a component may hand on any integer (an unknown loop mode
// is carried, not refused).

// What the player does at either end of the experience.
enum NUVMavletMaxiPlayerLoopMode : int {
  NUVMavletMaxiPlayerLoopMode_Once = 1,
  NUVMavletMaxiPlayerLoopMode_Loop = 2,
  NUVMavletMaxiPlayerLoopMode_BackAndForth = 3,
};

// Which controls the player bar shows.
enum NUVMavletMaxiPlayerStyle : int {
  NUVMavletMaxiPlayerStyle_Simple = 1,  // play and pause only
  NUVMavletMaxiPlayerStyle_Full = 2,    // also progress, steps, speed, duration editor, loops
};

// What the player's speed controls act on.
enum NUVMavletMaxiPlayerSpeedMode : int {
  NUVMavletMaxiPlayerSpeedMode_None = 0,      // no speed controls
  NUVMavletMaxiPlayerSpeedMode_Steps = 1,     // speed steps (OnIncreaseSpeed(int) and so on)
  NUVMavletMaxiPlayerSpeedMode_Duration = 2,  // the duration of a run (the duration editor)
};

// How the experience is played.
enum MavletPlayMode : int {
  MavletPlayMode_Animation = 1,  // runs over time: play, pause, progress
  MavletPlayMode_Execution = 2,  // one action per press (Execute)
};

// State of the player, as the player bar shows it.
enum MavletAnimState : int {
  MavletAnimState_PlayingBackward = 1,
  MavletAnimState_Paused = 2,  // paused or stopped
  MavletAnimState_PlayingForward = 3,
};
