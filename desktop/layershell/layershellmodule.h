#ifndef LAYERSHELLMODULE_H
#define LAYERSHELLMODULE_H

class PanelMover;
class QWidget;

// The layer shell (sway, KDE Plasma) lives in a module of its own, opened
// only when a Wayland compositor is found: it brings Qt's Wayland client,
// LayerShellQt and Qt D-Bus with it, which X11 and Windows never need.
struct LayerShellModule
{
    // The compositor announces zwlr_layer_shell_v1.
    bool (*compositorOffers)();
    // LayerShellQt's shell plugin for Qt is installed: without it a layer
    // surface would never show.
    bool (*pluginInstalled)();
    // Before the application object: Qt's Wayland windows become layer
    // surfaces.
    void (*use)();
    // Makes the window a layer surface and gives the way it is dragged;
    // qtScale is Qt's own scale factor (QT_SCALE_FACTOR, 1 if unset).
    PanelMover *(*makeMover)(QWidget &window, double qtScale);
};

// The module's one exported symbol, returning its functions.
#define LAYER_SHELL_MODULE_ENTRY "waterCounterLayerShell"
using LayerShellModuleEntry = const LayerShellModule *(*)();

#endif // LAYERSHELLMODULE_H
