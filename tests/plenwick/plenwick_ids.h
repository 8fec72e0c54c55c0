// The dialog templates the program opens and the controls it takes from each by id.
#pragma once

#include "platform/types.h"

#include <map>
#include <vector>

namespace plenwick_ids {

// How strictly a control is checked: templates_test.cpp maps these to window classes, and Check
// also needs the auto-checkbox style. Focusable accepts any class except EDIT and STATIC, and Any
// accepts everything.
enum class Kind { Static, Check, Edit, List, Tree, Any, Focusable };

// An id has meaning only within its own template: 1064 is a Static in 277 but a Check in 279. The
// tests compare in both directions, so a control added to a template needs an entry here unless
// its id is 0xFFFF, and an entry without a control fails.
struct Required {
    WORD id;
    Kind kind;
};

// What the program's dialogs take from their templates by id.
inline const std::map<WORD, std::vector<Required>> kTemplates = {
    {123, {{1002, Kind::List}, {1004, Kind::Edit}, {1007, Kind::Edit}, {1010, Kind::Edit}, {1011, Kind::Edit}, {1061, Kind::Check}}},
    {141, {{1000, Kind::List}, {1013, Kind::Edit}, {1014, Kind::Edit}, {1016, Kind::Static}, {1025, Kind::List}}},
    {142, {{1015, Kind::Static}, {1017, Kind::Static}, {1020, Kind::Edit}}},
    {143, {{1021, Kind::Static}, {1022, Kind::Check}}},
    {145, {{1024, Kind::Edit}, {1031, Kind::List}, {1033, Kind::Any}}},
    {186, {{1030, Kind::Static}}},
    {277, {{1057, Kind::Tree}, {1064, Kind::Static}}},
    {278, {{1000, Kind::List}, {1058, Kind::Edit}}},
    {279, {{1061, Kind::Check}, {1064, Kind::Check}, {1063, Kind::Check}, {1066, Kind::Check}, {1067, Kind::Check},
           {1072, Kind::Check}, {1000, Kind::List}, {1001, Kind::List}}},
    {280, {{1054, Kind::Check}, {1055, Kind::Check}, {1064, Kind::Check}, {1065, Kind::Check}}},
    {281, {{1000, Kind::List}, {1060, Kind::Check}, {1066, Kind::Check}}},
    {282, {{1034, Kind::Check}, {1035, Kind::Edit}, {1063, Kind::Check}, {1061, Kind::Check}, {1067, Kind::Edit}}},
    {283, {{1068, Kind::Edit}, {1070, Kind::Focusable}}},
    {285, {{1071, Kind::Static}, {1061, Kind::Check}}},
};

}  // namespace plenwick_ids
