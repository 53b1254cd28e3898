// The translation catalogues the program carries: lrelease makes them from translations/*.ts at build
// time (qt_add_translations, resources/CMakeLists.txt) and they are resources under :/translations,
// there from the program's start on, before any application object.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace resources {

struct Catalogue {
  std::string language;  // "de", "zh_CN"
  QString file;          // ":/translations/clipwave_de.qm"
};

// Every catalogue carried, in the order of their languages' names.
const std::vector<Catalogue>& catalogues();

}  // namespace resources
