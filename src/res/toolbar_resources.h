#pragma once

// Registers the toolbar resources (":/res/ToolBarData/..." and the button pictures) of the static
// window library; call once before the first toolbar is made.
void InitToolbarResources();
