#pragma once
// How a live cell opens the channel settings panel: the panel of the cell's
// channel in a modal dialog frame titled "Channel settings" over the cell,
// deleted when the frame ends. The cell's sound, on before, is on again
// afterwards. The program's cell tools call this from their
// YdPreviewCellTools::openImageSettings.

class PreviewVideo;
class QWidget;

// Returns when the operator closed the frame; does nothing for a cell
// without a logged-in device. `parent` defaults to the cell.
void openChannelSettings(PreviewVideo *video, QWidget *parent = nullptr);
