// The layout of each table, one function per unit, each built once on first use.
#pragma once

#include "layout.h"

namespace tbl {

const TableLayout& blueObjectBaseLayout();       // UnitBlue
const TableLayout& characterStateBaseLayout();   // UnitCharacter
const TableLayout& civilianLayout();             // UnitCivilian
const TableLayout& countryMaterialLayout();      // UnitCountry
const TableLayout& dropGoldObjectBaseLayout();   // UnitDropGold
const TableLayout& experienceBaseLayout();       // UnitExperience
const TableLayout& fiveSetBaseLayout();          // UnitFiveSet
const TableLayout& goldObjectBaseLayout();       // UnitGoldObject
const TableLayout& hairColourLayout();           // UnitHairColour
const TableLayout& hairStyleLayout();            // UnitHairStyle
const TableLayout& headListBaseLayout();         // UnitHeadList
const TableLayout& holyObjectBaseLayout();       // UnitHolyObject
const TableLayout& honorBaseLayout();            // UnitHonor
const TableLayout& knightLayout();               // UnitKnight
const TableLayout& npcBaseLayout();              // UnitNpcBase
const TableLayout& objectBaseLayout();           // UnitObject
const TableLayout& objectUpLayout();             // UnitObjectUp
const TableLayout& petBaseLayout();              // UnitPetBase
const TableLayout& setObjectBaseLayout();        // UnitSetObject
const TableLayout& skillBaseLayout();            // UnitSkillBase
const TableLayout& skillLevelBaseLayout();       // UnitSkillLevel
const TableLayout& soulStoneBaseLayout();        // UnitSoulStone
const TableLayout& upgradeObjectBaseLayout();    // UnitUpgrade
const TableLayout& workSkillBaseLayout();        // UnitWorkSkill
const TableLayout& zhuanExperienceBaseLayout();  // UnitZhuanExper
const TableLayout& zhuanGoldObjectBaseLayout();  // UnitZhuanGold

}  // namespace tbl
