#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "store/provider_type.h"
#include "window/kit/installed_service.h"

namespace quorvix {

// The picker windows of the explorers, which sit above the window library:
// the link commands of the editor window ask for a map to link to, a document
// or a picture of the map's cloud, or a target folder through this hook. The
// explorers' library installs its hook at start-up; the base one opens nothing
// and never answers.
//
// Every picker is modeless (an open panel for the Files provider may answer at
// once, before the call returns). `onSelected` is called at most once, on the
// main thread, with the picked item's identifier (a provider path, the local
// store's GUID, or a file path for the Files provider), or an empty string when
// the user cancelled. A picker that opens nothing never calls it.
class ExplorerPickerHook : public InstalledService<ExplorerPickerHook> {
public:
    using Completion = std::function<void(const QString &selection)>;

    virtual ~ExplorerPickerHook() = default;

    // instance(): the hook installed at start-up (a base one that opens nothing, until then).

    // A mind map of the provider to link to; `currentLink` is the expanded
    // target of the topic's present link of that kind, or empty.
    virtual void selectMindMapHyperLink(ProviderType type, const QString &currentLink, Completion onSelected);
    // A document of the provider to link to; `currentLink` as above.
    virtual void selectCloudDocLink(ProviderType type, const QString &currentLink, Completion onSelected);
    // A picture of the provider to add to a topic.
    virtual void selectImageInCloud(ProviderType type, Completion onSelected);
    // A folder of the provider to copy a map into.
    virtual void selectCopyToCloudTarget(ProviderType type, Completion onSelected);
    // A folder of the provider to move a map into.
    virtual void selectMoveToCloudTarget(ProviderType type, Completion onSelected);
};

} // namespace quorvix
