/*
 * Goes through the registered play supports in order and settles on the first that allows playing
 * and names a component, then creates that component by its id. A candidate that falls short only
 * leaves its reason behind, so when none fits, the error thrown tells of the last one.
 * NewComponent works from the id that Offer stored, so Offer has to come first.
 */
#include "session/HostPlayer.h"

#include "HostPlatform/runtime/NUVDictionary.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "core/HostError.h"

namespace nuvhost {

HostPlayer::~HostPlayer() {
  ReleaseComponent();
  playSupport_.Reset();
}

void HostPlayer::Offer() {
  const auto entries = NUVDictionary::FindByInterface(NUVIMavletPlaySupport::MetaObject());
  if (entries.empty()) throw HostError::Failure("no play support is registered");
  std::string refusal;
  for (const NUVDictionaryEntry& entry : entries) {
    NUVBaseUnknown* made = NUVDictionary::Create(entry);
    NUVIMavletPlaySupport_var support(made);
    // The var holds a reference of its own, so the one that came with creation is given back here,
    // whether or not the object turned out to be a play support.
    if (made) made->Release();
    if (!support) {
      refusal = entry.name + ": the factory gave no play support";
      continue;
    }
    unsigned char allowed = 0;
    NUVUnicodeString reason;
    if (FAILED(support->IsAllowed(allowed, reason)) || !allowed) {
      refusal = entry.name + ": may not play";
      if (!reason.IsEmpty())
        refusal += std::string(" (") + reason.ConvertToChar().CastToCharPtr() + ")";
      continue;
    }
    NUVString id;
    if (FAILED(support->GetPlayCustoComponentID(id)) || id.IsEmpty()) {
      refusal = entry.name + ": names no player customisation component";
      continue;
    }
    // Set only after both answers are in, so a refused candidate leaves no trace in the members.
    playSupport_ = support;
    componentId_ = id.CastToCharPtr();
    NewComponent();
    return;
  }
  throw HostError::Failure(refusal);
}

void HostPlayer::NewComponent() {
  // The old component goes before anything can fail, so after a throw Component() is null.
  ReleaseComponent();
  if (!NUVDictionary::FindByTypeName(componentId_.c_str()))
    throw HostError::Failure("no component is registered under '" + componentId_ + "'");
  NUVBaseUnknown* made = NUVDictionary::CreateComponent(componentId_.c_str());
  NUVIMavletPlayerCusto_var component(made);
  if (made) made->Release();
  if (!component)
    throw HostError::Failure("the factory of '" + componentId_ +
                             "' gave no player customisation component");
  component_ = component;
}

void HostPlayer::ReleaseComponent() {
  component_.Reset();
}

}  // namespace nuvhost
