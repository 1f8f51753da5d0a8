#pragma once

// Product pictures: files in the data folder's images folder, the product
// row holding the file's full path.
//
//   inventory::store_product_image(uuid, u"/home/shop/Pictures/tea.jpg"_s);
//
// Only pictures are taken: the extension must be png, jpg, jpeg, webp or bmp
// and the file must read as an image of that kind, so a renamed document
// never lands in the images folder.

#include <QString>

namespace inventory {

inline constexpr const char* PRODUCT_IMAGE_EXTENSIONS[] = {"png", "jpg", "jpeg", "webp", "bmp"};

// Copies `source` into the images folder as "<product uuid>.<extension>"
// (replacing an earlier picture of that name), then writes the path to the
// product's image_path. Refuses, writing nothing: an unknown product, an
// extension outside the list, a file that is missing or is not a picture.
QString store_product_image(const QString& product_uuid, const QString& source);

// Whether `path` names a picture the program would take (extension and content).
bool is_product_picture(const QString& path);

// The file to show for a stored image_path: the path itself when it exists,
// else a file of the same name in the images folder (a till that sees the
// shared folder under another path), else "".
QString product_image_file(const QString& image_path);

}  // namespace inventory
