#include "table_windows.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "catalogue.h"

namespace tblgui {

const tbl::TableLayout& layoutOfWindow(std::string_view windowClass) {
  for (const tbl::TableLayout* layout : tbl::catalogue())
    if (layout->windowClass == windowClass) return *layout;
  std::fprintf(stderr, "no table layout for window class %.*s\n",
               static_cast<int>(windowClass.size()), windowClass.data());
  std::abort();
}

namespace {

template <class Window>
std::unique_ptr<TableWindow> make(const QString& path, QWidget* parent) {
  return std::make_unique<Window>(path, parent);
}

}  // namespace

std::unique_ptr<TableWindow> createTableWindow(const tbl::TableLayout& layout, const QString& path,
                                               QWidget* parent) {
  using Make = std::unique_ptr<TableWindow> (*)(const QString&, QWidget*);
  static const std::map<std::string_view, Make> makers = {
      {"TBlueObjectBase", &make<TBlueObjectBase>},
      {"TCharacterStateBase", &make<TCharacterStateBase>},
      {"TCivilian", &make<TCivilian>},
      {"TCountryMaterial", &make<TCountryMaterial>},
      {"TDropGoldObjectBase", &make<TDropGoldObjectBase>},
      {"TExperienceBase", &make<TExperienceBase>},
      {"TFiveSetBase", &make<TFiveSetBase>},
      {"TGoldObjectBase", &make<TGoldObjectBase>},
      {"THairColour", &make<THairColour>},
      {"THairStyle", &make<THairStyle>},
      {"THeadListBase", &make<THeadListBase>},
      {"THolyObjectBase", &make<THolyObjectBase>},
      {"THonorBase", &make<THonorBase>},
      {"TKnight", &make<TKnight>},
      {"TNpcBase", &make<TNpcBase>},
      {"TObjectBase", &make<TObjectBase>},
      {"TObjectUp", &make<TObjectUp>},
      {"TPetBase", &make<TPetBase>},
      {"TSetObjectBase", &make<TSetObjectBase>},
      {"TSkillBase", &make<TSkillBase>},
      {"TSkillLevelBase", &make<TSkillLevelBase>},
      {"TSoulStoneBase", &make<TSoulStoneBase>},
      {"TUpgradeObjectBase", &make<TUpgradeObjectBase>},
      {"TWorkSkillBase", &make<TWorkSkillBase>},
      {"TZhuanExperienceBase", &make<TZhuanExperienceBase>},
      {"TZhuanGoldObjectBase", &make<TZhuanGoldObjectBase>},
  };
  const auto maker = makers.find(layout.windowClass);
  if (maker != makers.end()) return maker->second(path, parent);
  // A table without a class of its own still gets the generic window.
  return std::make_unique<TableWindow>(layout, path, parent);
}

}  // namespace tblgui
