#pragma once

// "PanelMergeData.nib": the mail-merge panel's window, built for the panel
// object that owns it; loaded by the panels registry with the delegate as
// owner, it hands over the delegate's panel instead.
namespace PanelMergeDataNib {
void initialize();
}
