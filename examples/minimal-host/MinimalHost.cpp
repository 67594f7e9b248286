// A minimal host of the turntable module on the reference host platform:
//
//   minimal-host [MODULE]
//
// loads the module (by default the one in the platform's modules folder), lays out one
// frame window with a viewer and a player display, lets the module's player component play
// one turn on the virtual clock, and prints the player's reports and the final camera.
// docs/hosting.md walks through it.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/runtime/NUVDictionary.h"
#include "HostPlatform/runtime/NUVPlatformFiles.h"
#include "HostPlatform/viewer/NUVFrmLayoutAccess.h"
#include "HostPlatform/viewer/NUVFrmWindowAccess.h"
#include "HostPlatform/viewer/NUVViewpointAccess.h"
#include "NUV3DViewpoint.h"
#include "NUVFrmLayout.h"
#include "NUVFrmWindow.h"
#include "NUVIMavletPlaySupport.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVPathElement.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "NUVVizViewer.h"
#include "PrintingPlayerUI.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "minimal-host: %s\n", message.c_str());
  return 1;
}

// Rounded to the printed digits, without "-0.000".
double Shown(float value) {
  const double rounded = std::round(double(value) * 1000.) / 1000.;
  return rounded == 0. ? 0. : rounded;
}

void PrintCamera(const char* when, const NUV3DViewpoint& camera) {
  const NUVMathPointf o = camera.GetOrigin();
  const NUVMathDirectionf s = camera.GetSightDirection();
  const NUVMathDirectionf u = camera.GetUpDirection();
  std::printf("%s: origin %.3f %.3f %.3f, sight %.3f %.3f %.3f, up %.3f %.3f %.3f\n", when,
              Shown(o.x), Shown(o.y), Shown(o.z), Shown(s.x), Shown(s.y), Shown(s.z), Shown(u.x),
              Shown(u.y), Shown(u.z));
}

// What the host's player does when it offers an experience: find a play support in the
// dictionary, ask whether it may play and which player customisation component drives it,
// and create that component through the factory registered under its id.
NUVIMavletPlayerCusto_var MakeComponent(std::string& error) {
  for (const NUVDictionaryEntry& entry :
       NUVDictionary::FindByInterface(NUVIMavletPlaySupport::MetaObject())) {
    NUVBaseUnknown* made = NUVDictionary::Create(entry);
    NUVIMavletPlaySupport_var support(made);  // the handle holds its own reference
    if (made) made->Release();
    unsigned char allowed = 0;
    NUVUnicodeString reason;
    NUVString id;
    if (!support || FAILED(support->IsAllowed(allowed, reason)) || !allowed ||
        FAILED(support->GetPlayCustoComponentID(id)) || id.IsEmpty())
      continue;
    std::printf("play support: %s drives it\n", id.CastToCharPtr());
    made = NUVDictionary::CreateComponent(id.CastToCharPtr());
    NUVIMavletPlayerCusto_var component(made);
    if (made) made->Release();
    if (!component)
      error = std::string("no player customisation component '") + id.CastToCharPtr() +
              "' could be made";
    return component;
  }
  error = "the module registered no play support that may play";
  return NUVIMavletPlayerCusto_var();
}

}  // namespace

int main(int argc, char** argv) {
  // The event loop, on the virtual clock: time passes only when the host lets it.
  NUVApplicationHost::Reset(NUVApplicationHost::Clock::Virtual);
  NUVApplicationHost::SetPresent(true);

  // Loading the module makes its dictionary entries; it is never unloaded.
  const std::string module =
      argc > 1 ? argv[1] : NUVPlatformFiles::ModuleDirectory() + "/libNUVRbaTurntable.so";
  if (!dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    const char* reason = dlerror();
    return Fail(module + ": cannot load the module: " + (reason ? reason : "unknown reason"));
  }
  std::printf("module: %s\n", module.c_str());

  // One frame window, current in the current layout, with a viewer whose main 3D viewpoint
  // looks along +Y at the origin, Z up, and the player display the window offers.
  NUVFrmLayout* layout = new NUVFrmLayout;
  NUVFrmWindow* window = new NUVFrmWindow;
  PrintingPlayerUI* player = new PrintingPlayerUI;
  NUVVizViewer* viewer = window ? NUVFrmWindowAccess::CreateViewer(*window) : nullptr;
  if (!layout || !window || !player || !viewer) return Fail("out of memory");
  NUVFrmLayoutAccess::SetCurrentWindow(*layout, window);
  NUVFrmWindowAccess::SetPlayerUI(*window, player);
  NUVFrmLayoutAccess::SetCurrentLayout(layout);
  NUVViewpointAccess::SetCamera(*viewer->GetMain3DViewpoint(), NUVMathPointf(0.f, -10.f, 0.f),
                                NUVMathDirectionf(0.f, 1.f, 0.f), NUVMathDirectionf(0.f, 0.f, 1.f),
                                10.f);
  PrintCamera("start", *viewer->GetMain3DViewpoint());

  std::string error;
  NUVIMavletPlayerCusto_var component = MakeComponent(error);
  if (!component) return Fail(error);

  // Both Init calls, while the window is the current one: its viewer turns, and it receives
  // the reports.
  NUVPathElement* path = new NUVPathElement;
  if (!path) return Fail("out of memory");
  path->AddChild(window);
  const HRESULT initialised = component->Init(window);
  const HRESULT bound = component->Init(path);
  path->Release();
  if (FAILED(initialised) || FAILED(bound)) return Fail("the component refused its Init calls");

  // One turn: play, then let time pass until the module reports that it stopped.
  if (FAILED(component->Play())) return Fail("the component refused to play");
  const bool stopped = NUVApplicationHost::RunUntil([&] { return player->State() == 2; }, 120000);
  if (!stopped) return Fail("the turn did not end within 120 s");
  std::printf("turn ended at %.3f s on the virtual clock\n",
              static_cast<double>(NUVApplicationHost::Now()) / 1000.);
  PrintCamera("final", *viewer->GetMain3DViewpoint());

  // Clear ends the experience and saves its settings; then the host takes its scene down.
  component->Clear();
  component.Reset();
  NUVApplicationHost::RunIdle();
  NUVFrmLayoutAccess::SetCurrentLayout(nullptr);
  NUVFrmWindowAccess::DestroyViewer(*window);
  NUVFrmWindowAccess::SetPlayerUI(*window, nullptr);
  window->Release();
  layout->Release();
  player->Release();
  NUVApplicationHost::RunIdle();
  return 0;
}
