#pragma once
// The skin pictures drawn at build time from the icon theme (see icons.map).
// Call before the first skin picture is loaded; calling again does nothing.
void registerSkinIcons();
