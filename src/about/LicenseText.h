#pragma once

#include <QString>

namespace vexo {

// The licence notice of the About box; the whole licence is the file LICENSE.
inline const QString licenseText = QStringLiteral(
    "VexoTODO is free software: you can redistribute it and/or modify it under the terms of the "
    "GNU General Public License as published by the Free Software Foundation, either version 3 "
    "of the License, or (at your option) any later version.\n"
    "It is distributed WITHOUT ANY WARRANTY; without even the implied warranty of "
    "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. On Debian the whole licence is in "
    "/usr/share/common-licenses/GPL-3.");

} // namespace vexo
