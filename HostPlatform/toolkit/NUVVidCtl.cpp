/*
 * Applies a style file to a control and answers for the controls inside it. SetCustomStyle finds
 * the file, parses it, picks a template and builds the style, and the control takes the result
 * over once all these steps have succeeded. With a style in place, Update, the named object lookup
 * and the item getters work through it; without one, the items come from the control's own list.
 * The destructor cuts the links to whatever holds the control before it lets go of its own style
 * and items.
 */
#include "NUVVidCtl.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/toolkit/NUVSypStyle.h"
#include "HostPlatform/toolkit/NUVSypStyleFile.h"
#include "HostPlatform/toolkit/NUVToolkitState.h"
#include "NUVMetaClass.h"

NUVVidCtl::Impl::Impl() = default;
NUVVidCtl::Impl::~Impl() = default;

NUVVidCtl::NUVVidCtl(NUVCommand* parent, const char* name)
    : NUVVidWidget(parent, name), impl_(new Impl) {}

NUVVidCtl::~NUVVidCtl() {
  // A control of a style that ends on its own (its delayed destruction ended it while its
  // style still held it) is forgotten by what held it.
  if (NUVVidCtl* owner = impl_->styleOwner) {
    // The owner's style can be null here: unique_ptr::reset clears the pointer before it deletes
    // the style, so a control that ends during that deletion has nothing to tell.
    if (NUVSypStyle* style = NUVToolkitState::Of(owner).style.get()) style->Forget(this);
  }
  if (NUVVidCtl* container = impl_->container) {
    auto& items = NUVToolkitState::Of(container).items;
    // The entry is dropped without a Release: this control is already ending, and the container's
    // destructor must not release it again.
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
  }
  impl_->style.reset();
  for (NUVVidCtl* item : impl_->items) {
    // Cut before the Release: an item that ends here would otherwise erase itself from the vector
    // this loop is walking.
    NUVToolkitState::Of(item).container = nullptr;
    item->Release();
  }
  delete impl_;
}

NUVMetaClass* NUVVidCtl::MetaObject() {
  static NUVMetaClass* meta =
      fct_RetrieveMetaObject("NUVVidCtl", TypeOfClass_Implementation, NUVVidWidget::MetaObject(),
                             "NUVNull", "System", sizeof(NUVVidCtl));
  return meta;
}

NUVMetaClass* NUVVidCtl::GetMetaObject() const {
  return MetaObject();
}

const char* NUVVidCtl::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVVidCtl::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

void NUVVidCtl::Update() {
  if (impl_->style) impl_->style->Refresh("");
}

namespace {

// Style files are named like catalogues: a plain file name, found in a resource directory.
bool IsPlainFileName(const std::string& name) {
  // Turns down an empty name, "../a" and ".a" for the leading dot, and "b/a" for the slash, so the
  // name adds exactly one component to a directory.
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

bool IsRegularFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts; a directory or a missing path
  // does not.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ':';
    text += part;
  }
  return text;
}

}  // namespace

// Each failure is reported once through StyleError and returns E_FAIL with the earlier style still
// in place.
HRESULT NUVVidCtl::SetCustomStyle(const NUVString& styleFile, const NUVString& templateName,
                                  const NUVString& searchFirst) {
  const std::string file = styleFile.CastToCharPtr();
  if (!IsPlainFileName(file)) {
    NUVToolkitState::StyleError((file.empty() ? std::string("(no name)") : file) +
                                ": not a plain style file name");
    return E_FAIL;
  }
  std::vector<std::string> directories;
  // The caller's directory is tried first and the first match wins: with "/x" given and "/r" a
  // resource directory, "/x/a" hides "/r/a".
  if (!searchFirst.IsEmpty()) directories.emplace_back(searchFirst.CastToCharPtr());
  for (const std::string& d : NUVMsgCatalogHost::ResourceDirectories()) directories.push_back(d);
  std::string path;
  for (const std::string& d : directories) {
    std::string candidate = d;
    candidate.append("/").append(file);
    if (IsRegularFile(candidate)) {
      path = std::move(candidate);
      break;
    }
  }
  if (path.empty()) {
    NUVToolkitState::StyleError(file + ": style file not found in " + Joined(directories));
    return E_FAIL;
  }
  std::string error;
  const auto parsed = NUVSypStyleFile::Load(path, error);
  if (!parsed) {
    NUVToolkitState::StyleError(error);
    return E_FAIL;
  }
  const std::string name = templateName.CastToCharPtr();
  const NUVSypStyleNode* chosen = parsed->FindTemplate(name);
  if (!chosen) {
    std::string known;
    for (const NUVSypStyleNode& t : parsed->Templates()) {
      if (!known.empty()) known += ", ";
      known += NUVSypStyleFile::Shown(*t.Attribute("name"));
    }
    NUVToolkitState::StyleError(path + ":" + std::to_string(parsed->RootLine()) +
                                ": no template '" + NUVSypStyleFile::Shown(name) +
                                "' (templates: " + (known.empty() ? "none" : known) + ")");
    return E_FAIL;
  }
  auto style = NUVSypStyle::Build(this, *parsed, *chosen, error);
  if (!style) {
    NUVToolkitState::StyleError(error);
    return E_FAIL;
  }
  // The earlier style ends after the new one is in place.
  std::unique_ptr<NUVSypStyle> earlier = std::move(impl_->style);
  impl_->style = std::move(style);
  earlier.reset();
  // Runs last, so that an override already finds the new style's items through GetItem.
  OnStyleBuilt();
  return S_OK;
}

NUVBaseUnknown* NUVVidCtl::RetrieveSypNamedObject(const char* name) {
  if (!name || !impl_->style) return nullptr;
  return impl_->style->Find(name);
}

void NUVVidCtl::SetEnabledFlag(int enabled) {
  impl_->enabled = enabled ? 1 : 0;
}

int NUVVidCtl::GetEnabledFlag() const {
  return impl_->enabled;
}

int NUVVidCtl::GetItemCount() const {
  const auto& items = impl_->style ? impl_->style->Items() : impl_->items;
  return static_cast<int>(items.size());
}

NUVVidCtl* NUVVidCtl::GetItem(int index) const {
  const auto& items = impl_->style ? impl_->style->Items() : impl_->items;
  // With three items, indexes 0 to 2 are valid, while -1 and 3 give null. No reference is added
  // for the caller.
  if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
  return items[index];
}

void NUVVidCtl::OnStyleBuilt() {}
