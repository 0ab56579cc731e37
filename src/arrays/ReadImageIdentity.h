#pragma once

// ReadImageIdentity: what an image file holds, judged by its first bytes.

namespace Oskavi {
namespace Core {
namespace Array {

enum ImageIdentity { ImageUnknown = 0, ImageJpeg = 1, ImagePng = 2, ImageRaw = 3 };

// 0 not recognised (with an ERROR), 1 JPEG, 2 PNG, 3 raw array file. At least
// 14 bytes are needed.
int ReadImageIdentity(char* data, int size);

} // namespace Array
} // namespace Core
} // namespace Oskavi
