#include "table_windows.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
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

std::unique_ptr<TableWindow> createTableWindow(const tbl::TableLayout& layout, const QString& path,
                                               QWidget* parent) {
  using Make = std::function<std::unique_ptr<TableWindow>(const QString&, QWidget*)>;
  static const std::map<std::string_view, Make> makers = {
      {"TBlueObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TBlueObjectBase>(p, w); }},
      {"TCharacterStateBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TCharacterStateBase>(p, w); }},
      {"TCivilian", [](const QString& p, QWidget* w) { return std::make_unique<TCivilian>(p, w); }},
      {"TCountryMaterial",
       [](const QString& p, QWidget* w) { return std::make_unique<TCountryMaterial>(p, w); }},
      {"TDropGoldObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TDropGoldObjectBase>(p, w); }},
      {"TExperienceBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TExperienceBase>(p, w); }},
      {"TFiveSetBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TFiveSetBase>(p, w); }},
      {"TGoldObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TGoldObjectBase>(p, w); }},
      {"THairColour",
       [](const QString& p, QWidget* w) { return std::make_unique<THairColour>(p, w); }},
      {"THairStyle",
       [](const QString& p, QWidget* w) { return std::make_unique<THairStyle>(p, w); }},
      {"THeadListBase",
       [](const QString& p, QWidget* w) { return std::make_unique<THeadListBase>(p, w); }},
      {"THolyObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<THolyObjectBase>(p, w); }},
      {"THonorBase",
       [](const QString& p, QWidget* w) { return std::make_unique<THonorBase>(p, w); }},
      {"TKnight", [](const QString& p, QWidget* w) { return std::make_unique<TKnight>(p, w); }},
      {"TNpcBase", [](const QString& p, QWidget* w) { return std::make_unique<TNpcBase>(p, w); }},
      {"TObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TObjectBase>(p, w); }},
      {"TObjectUp", [](const QString& p, QWidget* w) { return std::make_unique<TObjectUp>(p, w); }},
      {"TPetBase", [](const QString& p, QWidget* w) { return std::make_unique<TPetBase>(p, w); }},
      {"TSetObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TSetObjectBase>(p, w); }},
      {"TSkillBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TSkillBase>(p, w); }},
      {"TSkillLevelBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TSkillLevelBase>(p, w); }},
      {"TSoulStoneBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TSoulStoneBase>(p, w); }},
      {"TUpgradeObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TUpgradeObjectBase>(p, w); }},
      {"TWorkSkillBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TWorkSkillBase>(p, w); }},
      {"TZhuanExperienceBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TZhuanExperienceBase>(p, w); }},
      {"TZhuanGoldObjectBase",
       [](const QString& p, QWidget* w) { return std::make_unique<TZhuanGoldObjectBase>(p, w); }},
  };
  const auto maker = makers.find(layout.windowClass);
  if (maker != makers.end()) return maker->second(path, parent);
  // A table without a class of its own still gets the generic window.
  return std::make_unique<TableWindow>(layout, path, parent);
}

}  // namespace tblgui
