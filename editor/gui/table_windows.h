// The 26 editor window classes: thin names over TableWindow, each bound to
// its table's layout by its class name.
#pragma once

#include <memory>

#include "table_window.h"

namespace tblgui {

// The layout whose window class is windowClass; aborts when there is none,
// since every class below must have one.
const tbl::TableLayout& layoutOfWindow(std::string_view windowClass);

// Creates the window class of a table (TObjectBase for ObjectBase.tbl, ...).
std::unique_ptr<TableWindow> createTableWindow(const tbl::TableLayout& layout, const QString& path,
                                               QWidget* parent = nullptr);

// UnitBlue
class TBlueObjectBase : public TableWindow {
  Q_OBJECT
 public:
  // TableWindow's constructor builds the controls and opens the file before this class's own part
  // exists, so an override added here would not be reached from buildControls or FormCreate.
  explicit TBlueObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TBlueObjectBase"), path, parent) {}
};

// UnitCharacter
class TCharacterStateBase : public TableWindow {
  Q_OBJECT
 public:
  // An empty Edit3 stores -1 rather than 0. Line breaks typed in the memo are stored as CR LF,
  // while an untouched text keeps its lone line feeds.
  explicit TCharacterStateBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TCharacterStateBase"), path, parent) {}
};

// UnitCivilian
class TCivilian : public TableWindow {
  Q_OBJECT
 public:
  explicit TCivilian(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TCivilian"), path, parent) {}
};

// UnitCountry
class TCountryMaterial : public TableWindow {
  Q_OBJECT
 public:
  // A record is four 32-bit integers: the first Add to an empty file makes it 4 + 16 = 20 bytes,
  // and deleting that record leaves the 4-byte count.
  explicit TCountryMaterial(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TCountryMaterial"), path, parent) {}
};

// UnitDropGold
class TDropGoldObjectBase : public TableWindow {
  Q_OBJECT
 public:
  // Since parent has a default, explicit keeps a plain QString from converting to a window, which
  // would open the file.
  explicit TDropGoldObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TDropGoldObjectBase"), path, parent) {}
};

// UnitExperience
class TExperienceBase : public TableWindow {
  Q_OBJECT
 public:
  // The middle value is 64-bit, so a record takes 4 + 8 + 4 = 16 bytes and 3000000000, beyond a
  // signed 32-bit field, is stored whole.
  explicit TExperienceBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TExperienceBase"), path, parent) {}
};

// UnitFiveSet
class TFiveSetBase : public TableWindow {
  Q_OBJECT
 public:
  explicit TFiveSetBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TFiveSetBase"), path, parent) {}
};

// UnitGoldObject
class TGoldObjectBase : public TableWindow {
  Q_OBJECT
 public:
  // An unopenable path does not make construction fail: the caller gets a window with an empty
  // list, the reason in its place and the writing buttons greyed.
  explicit TGoldObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TGoldObjectBase"), path, parent) {}
};

// UnitHairColour
class THairColour : public TableWindow {
  Q_OBJECT
 public:
  explicit THairColour(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("THairColour"), path, parent) {}
};

// UnitHairStyle
class THairStyle : public TableWindow {
  Q_OBJECT
 public:
  // Opening rolls back a change left half done, so merely constructing a window can alter the
  // file.
  explicit THairStyle(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("THairStyle"), path, parent) {}
};

// UnitHeadList
class THeadListBase : public TableWindow {
  Q_OBJECT
 public:
  explicit THeadListBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("THeadListBase"), path, parent) {}
};

// UnitHolyObject
class THolyObjectBase : public TableWindow {
  Q_OBJECT
 public:
  // A parent deletes the window with itself; without one the caller owns it. The destructor closes
  // the session if done() has not.
  explicit THolyObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("THolyObjectBase"), path, parent) {}
};

// UnitHonor
class THonorBase : public TableWindow {
  Q_OBJECT
 public:
  explicit THonorBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("THonorBase"), path, parent) {}
};

// UnitKnight
class TKnight : public TableWindow {
  Q_OBJECT
 public:
  explicit TKnight(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TKnight"), path, parent) {}
};

// UnitNpcBase
class TNpcBase : public TableWindow {
  Q_OBJECT
 public:
  // Save puts "0" and zero fill over the fields at offsets 5260 and 6284, even when no box was
  // edited.
  explicit TNpcBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TNpcBase"), path, parent) {}
};

// UnitObject
class TObjectBase : public TableWindow {
  Q_OBJECT
 public:
  // A 64-byte text field keeps one byte for the terminating zero: 31 two-byte characters (62
  // bytes) fit, 32 are refused.
  explicit TObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TObjectBase"), path, parent) {}
};

// UnitObjectUp
class TObjectUp : public TableWindow {
  Q_OBJECT
 public:
  // Records are 8 bytes, so a one-record ObjectBase.tbl opened here gives 2352 / 8 = 294 rows
  // against a header of 1, and the window goes read-only.
  explicit TObjectUp(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TObjectUp"), path, parent) {}
};

// UnitPetBase
class TPetBase : public TableWindow {
  Q_OBJECT
 public:
  explicit TPetBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TPetBase"), path, parent) {}
};

// UnitSetObject
class TSetObjectBase : public TableWindow {
  Q_OBJECT
 public:
  explicit TSetObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TSetObjectBase"), path, parent) {}
};

// UnitSkillBase
class TSkillBase : public TableWindow {
  Q_OBJECT
 public:
  // The file is opened only during construction. A closed window shown again has an empty list, so
  // reopening takes a new object.
  explicit TSkillBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TSkillBase"), path, parent) {}
};

// UnitSkillLevel
class TSkillLevelBase : public TableWindow {
  Q_OBJECT
 public:
  explicit TSkillLevelBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TSkillLevelBase"), path, parent) {}
};

// UnitSoulStone
class TSoulStoneBase : public TableWindow {
  Q_OBJECT
 public:
  // Other tables named by the rules are read after the first showing, from a zero timer, so their
  // notes can appear later than the record.
  explicit TSoulStoneBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TSoulStoneBase"), path, parent) {}
};

// UnitUpgrade
class TUpgradeObjectBase : public TableWindow {
  Q_OBJECT
 public:
  explicit TUpgradeObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TUpgradeObjectBase"), path, parent) {}
};

// UnitWorkSkill
class TWorkSkillBase : public TableWindow {
  Q_OBJECT
 public:
  explicit TWorkSkillBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TWorkSkillBase"), path, parent) {}
};

// UnitZhuanExper
class TZhuanExperienceBase : public TableWindow {
  Q_OBJECT
 public:
  explicit TZhuanExperienceBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TZhuanExperienceBase"), path, parent) {}
};

// UnitZhuanGold
class TZhuanGoldObjectBase : public TableWindow {
  Q_OBJECT
 public:
  // The compiler does not check this string against the class: another class's name would still
  // build, and would read the file with that table's record size.
  explicit TZhuanGoldObjectBase(const QString& path, QWidget* parent = nullptr)
      : TableWindow(layoutOfWindow("TZhuanGoldObjectBase"), path, parent) {}
};

}  // namespace tblgui
