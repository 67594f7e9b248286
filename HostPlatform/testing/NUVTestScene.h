#pragma once

#include "HostPlatform/testing/NUVRecordingPlayerUI.h"
#include "NUV3DViewpoint.h"
#include "NUVFrmLayout.h"
#include "NUVFrmWindow.h"
#include "NUVMath.h"
#include "NUVVizViewer.h"

namespace nuvtest {

struct Camera {
  NUVMathPointf origin;
  NUVMathDirectionf sight;
  NUVMathDirectionf up;
  float focus;
};

// Looking from (0, -10, 0) along +Y at the world origin, Z up.
Camera DefaultCamera();

// A current layout with one current window, its viewer showing `start`, and a recording player
// offered by the window. The destructor tears everything down and leaves no layout current.
class TestScene {
 public:
  enum class PlayerMode { Offered, None, Failing };

  explicit TestScene(const Camera& start = DefaultCamera());
  ~TestScene();
  TestScene(const TestScene&) = delete;
  TestScene& operator=(const TestScene&) = delete;

  NUVFrmLayout* Layout() const { return layout_; }
  NUVFrmWindow* Window() const { return window_; }
  // Null once DestroyViewer ran.
  NUVVizViewer* Viewer() const { return viewer_; }
  NUV3DViewpoint* Viewpoint() const;  // the viewer's main 3D viewpoint
  RecordingPlayerUI& Player() const { return *player_; }

  void SetPlayerMode(PlayerMode mode);
  void SetCamera(const Camera& camera);
  Camera GetCamera() const;
  // Destroys the window's viewer: VIEWER_DESTROYED is dispatched first.
  void DestroyViewer();
  // Makes no layout current / makes this scene's layout current again.
  void SetLayoutCurrent(bool current);
  // Number of Redraw calls on the viewer so far.
  int Redraws() const;

 private:
  NUVFrmLayout* layout_ = nullptr;
  NUVFrmWindow* window_ = nullptr;
  NUVVizViewer* viewer_ = nullptr;
  RecordingPlayerUI* player_ = nullptr;
  int redrawsBeforeDestroy_ = 0;  // Redraws() once the viewer is gone
};

}  // namespace nuvtest
