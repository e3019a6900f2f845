#include "layershellmodule.h"

#include "layersurface.h"

#ifdef LAYER_SHELL_QT_ASKS_FOR_USE
#include <LayerShellQt/shell.h>
#endif
#include <QDir>
#include <QLibraryInfo>
#include <wayland-client.h>

#include <cstring>

namespace {

// Asked before Qt connects: a window made a layer surface on a compositor
// without the protocol would never show.
bool compositorOffers()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    static const wl_registry_listener listener {
            [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
                if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0)
                    *static_cast<bool *>(data) = true;
            },
            [](void *, wl_registry *, uint32_t) {}};
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

// Debian's layer-shell-qt, which LayerShellQt's library only recommends.
bool pluginInstalled()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
#else
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
#endif
    const QDir shells(plugins + QStringLiteral("/wayland-shell-integration"));
    return !shells.entryList({QStringLiteral("*layer-shell*")}, QDir::Files).isEmpty();
}

void use()
{
#ifdef LAYER_SHELL_QT_ASKS_FOR_USE
    // Before 6.6 LayerShellQt makes Qt's Wayland windows layer surfaces
    // only when asked to.
    LayerShellQt::Shell::useLayerShell();
#endif
}

PanelMover *makeMover(QWidget &window, double qtScale)
{
    return new LayerSurfaceMover(window, qtScale);
}

} // namespace

extern "C" Q_DECL_EXPORT const LayerShellModule *waterCounterLayerShell()
{
    static const LayerShellModule module {compositorOffers, pluginInstalled, use, makeMover};
    return &module;
}
