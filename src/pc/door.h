// The host side of the door: which emulated PC the program's hw:: calls drive.
#pragma once

namespace pc {

class Machine;

// From now on the program's door drives `m` (nullptr detaches).
void attach_door(Machine* m);
Machine& door_machine();

}  // namespace pc
