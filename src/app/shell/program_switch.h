#pragma once
// The PoE switch topology in the program: its page in the page table, the
// relay of the switches' broadcast replies, and what the topology view needs
// of the program (busy indicator, toasts, the camera preview).

class DeviceAiReplyReceiver;

namespace yd::shell {

void installProgramSwitch();
// The receiver of the replies that the device records hand to the reply hub.
DeviceAiReplyReceiver *programReplyHub();

} // namespace yd::shell
