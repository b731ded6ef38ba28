// The window classes of the shipped tables, named as the system names them
// (TObjectBase for ObjectBase.tbl, ...). Each table's layout file names its
// class; the thin window classes are made from this list, so a shipped
// table is its layout file and one line here. A table a folder adds gets
// the generic window.
#pragma once

// TBL_TABLES(TABLE) expands TABLE(WindowClass) once per shipped table.
// clang-format off
#define TBL_TABLES(TABLE) \
  TABLE(TBlueObjectBase) \
  TABLE(TCharacterStateBase) \
  TABLE(TCivilian) \
  TABLE(TCountryMaterial) \
  TABLE(TDropGoldObjectBase) \
  TABLE(TExperienceBase) \
  TABLE(TFiveSetBase) \
  TABLE(TGoldObjectBase) \
  TABLE(THairColour) \
  TABLE(THairStyle) \
  TABLE(THeadListBase) \
  TABLE(THolyObjectBase) \
  TABLE(THonorBase) \
  TABLE(TKnight) \
  TABLE(TNpcBase) \
  TABLE(TObjectBase) \
  TABLE(TObjectUp) \
  TABLE(TPetBase) \
  TABLE(TSetObjectBase) \
  TABLE(TSkillBase) \
  TABLE(TSkillLevelBase) \
  TABLE(TSoulStoneBase) \
  TABLE(TUpgradeObjectBase) \
  TABLE(TWorkSkillBase) \
  TABLE(TZhuanExperienceBase) \
  TABLE(TZhuanGoldObjectBase)
// clang-format on
