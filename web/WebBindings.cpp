// What the page's script calls: the player, made once the page's storage is read.
#include <emscripten/bind.h>

#include <memory>
#include <string>

#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "WebPlayer.h"
#include "core/HostError.h"
#include "core/JsonWriter.h"
#include "core/WindowBindings.h"

namespace {

std::unique_ptr<nuvhost::WebPlayer> player;

// Empty when the player is made, else the one line that says why not.
std::string Start(const std::string& canvas, const std::string& settingsDir,
                  const std::string& language, int width, int height) {
  try {
    player = std::make_unique<nuvhost::WebPlayer>(canvas, settingsDir, language, width, height);
  } catch (const nuvhost::HostError& error) {
    return error.what();
  }
  return {};
}

bool Frame(int width, int height) {
  return player && player->Frame(width, height);
}
std::string Do(const std::string& action) {
  return player ? player->Do(action) : "";
}
std::string Key(const std::string& key) {
  return player ? player->Key(key) : "";
}
std::string SetLook(const std::string& name) {
  return player ? player->SetLook(name) : "";
}
std::string Seek(int index) {
  return player ? player->Seek(index) : "";
}
std::string EnterDuration(const std::string& text) {
  return player ? player->EnterDuration(text) : "";
}
void Drag(float dx, float dy, bool pan, float viewHeight) {
  if (player) player->Drag(dx, dy, pan, viewHeight);
}
void Zoom(float steps) {
  if (player) player->Zoom(steps);
}
std::string LoadModel(const std::string& path) {
  return player ? player->LoadModel(path) : "";
}
std::string OpenSettings() {
  return player ? player->OpenSettings() : "";
}
std::string Panel() {
  return player ? player->Panel() : "{\"open\":0}";
}
std::string PanelEnter(const std::string& property, double value) {
  return player ? player->PanelEnter(property, value) : "";
}
std::string PanelRaise(const std::string& event) {
  return player ? player->PanelRaise(event) : "";
}
std::string PanelButton(const std::string& button) {
  return player ? player->PanelButton(button) : "";
}
std::string PanelClose(bool escape) {
  return player ? player->PanelClose(escape) : "";
}

void DrawNow() {
  if (player) player->DrawNow();
}

// The text of `key` in the message catalogue `catalogue`, in the language the player was
// started in (else English); empty when no catalogue has it.
std::string Message(const std::string& catalogue, const std::string& key) {
  return NUVMsgCatalogHost::Lookup(catalogue.c_str(), key.c_str()).value_or("");
}

// The language of the texts, as "fr".
std::string Language() {
  return NUVMsgCatalogHost::Language();
}

// The window's keys and mouse, as its help overlay lists them: [[input, does], ...].
std::string Bindings() {
  std::string out = "[";
  for (const nuvhost::WindowBindings::Binding& binding : nuvhost::WindowBindings::All()) {
    if (out.size() > 1) out += ",";
    out += "[" + nuvhost::JsonWriter::Quote(binding.input) + "," +
           nuvhost::JsonWriter::Quote(binding.does) + "]";
  }
  return out + "]";
}

// The page goes away: the settings are saved (the page then makes them durable) and the
// player is gone.
void End() {
  if (player) player->End();
  player.reset();
}
std::string State() {
  return player ? player->State() : "{}";
}

}  // namespace

EMSCRIPTEN_BINDINGS(nuvweb) {
  emscripten::function("start", &Start);
  emscripten::function("frame", &Frame);
  emscripten::function("act", &Do);
  emscripten::function("key", &Key);
  emscripten::function("setLook", &SetLook);
  emscripten::function("seek", &Seek);
  emscripten::function("enterDuration", &EnterDuration);
  emscripten::function("drag", &Drag);
  emscripten::function("zoom", &Zoom);
  emscripten::function("loadModel", &LoadModel);
  emscripten::function("state", &State);
  emscripten::function("end", &End);
  emscripten::function("drawNow", &DrawNow);
  emscripten::function("bindings", &Bindings);
  emscripten::function("message", &Message);
  emscripten::function("language", &Language);
  emscripten::function("openSettings", &OpenSettings);
  emscripten::function("panel", &Panel);
  emscripten::function("panelEnter", &PanelEnter);
  emscripten::function("panelRaise", &PanelRaise);
  emscripten::function("panelButton", &PanelButton);
  emscripten::function("panelClose", &PanelClose);
}
