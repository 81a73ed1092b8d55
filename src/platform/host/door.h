// The host door: which emulated PC, and which program image in it, the
// program's hw:: calls drive.
#pragma once

#include "platform/host/image.h"

namespace door {

// From now on the program's door drives `image`'s machine (nullptr detaches).
void attach(Image* image);

// Loads the program's image into a machine and attaches the door to it for
// as long as it lives.
class Attachment {
public:
    explicit Attachment(pc::Machine& m);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    Image& image() { return image_; }

private:
    Image image_;
};

}  // namespace door
