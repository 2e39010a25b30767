// The role catalogue: one RoleList item per folder of "Configuration".
#pragma once

namespace cb {

class MainWindow;

// Lists the role folders of <run directory>/Configuration in the order the
// folder search gives them (names beginning with "." are not roles), adds
// one item per role with its picture "<folder>/<title>.jpg" and its title,
// then makes item 0 current (nothing when the list is empty).
void FillRoleList(MainWindow& window);

}  // namespace cb
