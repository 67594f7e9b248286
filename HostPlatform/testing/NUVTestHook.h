#pragma once

// Marks what the platform asks the test library. The platform library holds only a weak
// reference to each of these: it stays null in a program without the test library (nuvhost, a
// host), so the installed library neither holds nor exports the test switches; a test program
// that links a switch exports it, since the platform refers to it, and the platform finds it.
#define NUV_TEST_HOOK __attribute__((weak, visibility("default")))
