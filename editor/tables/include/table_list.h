// The tables the editor knows, in the launcher's order (its buttons fill
// the columns top to bottom). Each line names the function of the table's
// layout unit and the class of its editor window; the catalogue, the layout
// declarations and the window classes are all made from this list, so a
// new table is its layout unit and one line here.
#pragma once

// TBL_TABLES(TABLE) expands TABLE(layoutFunction, WindowClass) once per table.
// clang-format off
#define TBL_TABLES(TABLE) \
  TABLE(blueObjectBaseLayout, TBlueObjectBase) \
  TABLE(characterStateBaseLayout, TCharacterStateBase) \
  TABLE(civilianLayout, TCivilian) \
  TABLE(countryMaterialLayout, TCountryMaterial) \
  TABLE(dropGoldObjectBaseLayout, TDropGoldObjectBase) \
  TABLE(experienceBaseLayout, TExperienceBase) \
  TABLE(fiveSetBaseLayout, TFiveSetBase) \
  TABLE(goldObjectBaseLayout, TGoldObjectBase) \
  TABLE(hairColourLayout, THairColour) \
  TABLE(hairStyleLayout, THairStyle) \
  TABLE(headListBaseLayout, THeadListBase) \
  TABLE(holyObjectBaseLayout, THolyObjectBase) \
  TABLE(honorBaseLayout, THonorBase) \
  TABLE(knightLayout, TKnight) \
  TABLE(npcBaseLayout, TNpcBase) \
  TABLE(objectBaseLayout, TObjectBase) \
  TABLE(objectUpLayout, TObjectUp) \
  TABLE(petBaseLayout, TPetBase) \
  TABLE(setObjectBaseLayout, TSetObjectBase) \
  TABLE(skillBaseLayout, TSkillBase) \
  TABLE(skillLevelBaseLayout, TSkillLevelBase) \
  TABLE(soulStoneBaseLayout, TSoulStoneBase) \
  TABLE(upgradeObjectBaseLayout, TUpgradeObjectBase) \
  TABLE(workSkillBaseLayout, TWorkSkillBase) \
  TABLE(zhuanExperienceBaseLayout, TZhuanExperienceBase) \
  TABLE(zhuanGoldObjectBaseLayout, TZhuanGoldObjectBase)
// clang-format on
