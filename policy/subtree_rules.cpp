#include "policy/subtree_rules.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include <boost/format.hpp>

#include "access/mount_table.h"
#include "access/tree_root.h"
#include "access/tree_scan.h"
#include "script/location_access.h"
#include "script/probed_location.h"
#include "console/console_text.h"
#include "words/policy_words.h"
#include "words/report_words.h"
#include "words/right_names.h"
#include "words/verdict_words.h"

namespace {

constexpr std::array<Right, 3> kRights = {Right::kRead, Right::kList, Right::kWrite};

std::size_t IndexOf(Right right) {
  switch (right) {
    case Right::kRead: return 0;
    case Right::kList: return 1;
    case Right::kWrite: return 2;
  }
  return 0;
}

// What the rule `rule`, repeating the right of `earlier`, is told.
std::wstring RepeatedWhat(const Expectation& rule, const Expectation& earlier) {
  if (rule.file == earlier.file) {
    return (boost::wformat(RepeatedSubtreeFormat) % WideRightName(rule.right) % earlier.line).str();
  }
  return (boost::wformat(RepeatedSubtreeInFileFormat) % WideRightName(rule.right) % earlier.file % earlier.line).str();
}

// Whether a subtree rule is judged for `right` on an object of `kind` below its root: list only
// on a folder, nothing on a link (it is not followed, so no right of it applies); every other
// right on every other kind, and every right on an object not reached, which may be any of them.
bool TriedOnKind(Right right, engine::Kind kind) {
  switch (kind) {
    case engine::Kind::kUnreached:
    case engine::Kind::kDirectory: return true;
    case engine::Kind::kLink: return false;
    default: return right != Right::kList;
  }
}

const engine::Trial& TrialOf(Right right, const engine::ScannedObject& object) {
  switch (right) {
    case Right::kRead: return object.read;
    case Right::kList: return object.list;
    case Right::kWrite: return object.write;
  }
  return object.read;
}

// The why of a "deny" on the entries of a folder that can be searched but not listed.
std::wstring UnlistedWhy(int error) {
  return (boost::wformat(UnlistedWhyFormat) % ErrorNameText(error)).str();
}

// The why of a "deny" on what is in a file system of `type` that a walk does not enter.
std::wstring NotEnteredWhy(std::string_view type) {
  const std::wstring shown = TextOfHostBytes(type.empty() ? std::string_view("pseudo") : type);
  return (boost::wformat(NotEnteredWhyFormat) % shown).str();
}

// Whether `path` is `root` or below it, by their bytes.
bool AtOrBelow(std::string_view path, std::string_view root) {
  if (path == root) return true;
  if (root == "/") return path.starts_with('/');
  return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

// A mount below a tree's root that is walked from its mount point unless a walk meets it: the
// rule deciding there for each right, found by path.
struct MountRoot {
  std::string point;
  engine::ObjectId id;
  std::array<std::optional<std::size_t>, 3> deciding;
};

// Walks trees, deciding for each object and right which rule judges it, and judging it.
class TreeWalk final : public engine::ScanSink {
 public:
  TreeWalk(engine::HostCalls& calls, const std::vector<RuleTree>& trees, const std::vector<MountRoot>& mounts,
           const std::vector<Expectation>& expectations, const DecidedObjects& decided, const LeftOutPaths& left_out,
           const std::function<void(const TreeJudgement&)>& judged)
      : calls_(calls), trees_(trees), mounts_(mounts), expectations_(expectations), decided_(decided),
        left_out_(left_out), judged_(judged), met_(trees.size()), mount_met_(mounts.size()) {
    for (std::size_t t = 0; t < trees.size(); ++t) {
      if (trees[t].id) tree_at_.emplace(*trees[t].id, t);
    }
    for (std::size_t m = 0; m < mounts.size(); ++m) mount_at_.emplace(mounts[m].id, m);
    request_.excluded = left_out.trees;
  }

  bool Met(std::size_t tree) const { return met_[tree]; }
  // Whether every right a rule decides at the mount `mount` was judged there by a walk that met it.
  bool MountMet(std::size_t mount) const {
    for (const Right right : kRights) {
      if (mounts_[mount].deciding[IndexOf(right)] && !mount_met_[mount][IndexOf(right)]) return false;
    }
    return true;
  }
  std::vector<std::string>& LeftOutPathsFound() { return left_out_found_; }

  // Walks the tree `tree` and every tree met below its root; `outermost` when no tree's root lies
  // above it, so that a right no rule on the current path decides is decided by none.
  void Walk(std::size_t tree, bool outermost) {
    Begin(tree);
    outermost_ = outermost;
    const std::string& root = trees_[tree].root;
    End(root, engine::ScanTree(calls_, root, request_, *this).complete);
  }

  // Walks the mount `mount` from its mount point, the rules deciding there as if met on the way,
  // for the rights no walk that met it judged.
  void WalkMount(std::size_t mount) {
    Begin(std::nullopt);
    outermost_ = false;
    for (const Right right : kRights) {
      if (mount_met_[mount][IndexOf(right)]) continue;
      if (const auto rule = mounts_[mount].deciding[IndexOf(right)]) {
        deciding_[IndexOf(right)].push_back({0, *rule, true});
        seeded_.push_back(*rule);
      }
    }
    const std::string& point = mounts_[mount].point;
    End(point, engine::ScanTree(calls_, point, request_, *this).complete);
  }

  bool NarrowsRights() const override { return true; }

  engine::Rights Wanted(const engine::ScannedObject& object) override {
    for (auto& stack : deciding_) {
      while (!stack.empty() && !stack.back().above && stack.back().depth >= object.depth) stack.pop_back();
    }
    judging_.fill(std::nullopt);
    const std::optional<std::size_t> tree = TreeAt(object);
    if (tree) Enter(*tree, object.depth);
    if (object.has_status) {
      if (const auto at = mount_at_.find(object.id); at != mount_at_.end()) MeetMount(at->second);
    }
    if (left_out_.objects.count(std::string(object.path)) != 0) {
      LeftOutFound(object.path);
      return {false, false, false};
    }
    // A folder to enter is always read as it is listed: asking its list right tries nothing more,
    // and tells a folder replaced before it could be listed, whose entries no walk judged.
    const bool entered = object.kind == engine::Kind::kDirectory && object.not_entered == engine::NotEntered::kNo;
    engine::Rights wanted{false, entered, false};
    for (const Right right : kRights) {
      if (const std::optional<std::size_t> rule = JudgingRule(object, right)) {
        judging_[IndexOf(right)] = rule;
        Ask(wanted, right);
      }
    }
    return wanted;
  }

  void Found(const engine::ScannedObject& object) override {
    const bool not_entered =
        object.kind == engine::Kind::kDirectory && object.not_entered == engine::NotEntered::kPseudoFileSystem;
    for (const Right right : kRights) {
      if (const std::optional<std::size_t> rule = judging_[IndexOf(right)]) {
        Verdict verdict = JudgeFound(expectations_[*rule], object);
        // What is in it is decided by the same rule: one judgement says both, the object's own
        // answer only where it was allowed (broken whatever is in it).
        if (not_entered && ContentsRule(right) == rule && TrialOf(right, object).answer != engine::Answer::kAllowed) {
          verdict = Verdict{false, NotEnteredWhy(TypeOf(object))};
        }
        judged_({*rule, object.path, right, verdict});
      } else if (not_entered) {
        if (const auto contents = ContentsRule(right)) {
          judged_({*contents, object.path, right, Verdict{false, NotEnteredWhy(TypeOf(object))}});
        }
      }
    }
    if (object.kind == engine::Kind::kDirectory && object.list.note == engine::Note::kReplaced) {
      Changed(object.path);  // what is in it now was not walked
      return;
    }
    if (object.unlisted == 0 || !object.searchable) return;
    // Its names are hidden but not what they name: whoever knows one may open it, so no "deny"
    // deciding in it can be shown to hold.
    for (const Right right : kRights) {
      if (const auto contents = ContentsRule(right)) {
        judged_({*contents, object.path, right, Verdict{false, UnlistedWhy(object.unlisted)}});
      }
    }
  }

  // What was found under `path` was found elsewhere: each "deny" deciding there cannot hold.
  void Changed(std::string_view path) override {
    for (const Right right : kRights) {
      if (const auto contents = ContentsRule(right)) judged_({*contents, path, right, Verdict{false, ChangedWhy}});
    }
  }

  void LeftOut(std::string_view path) override { LeftOutFound(path); }

 private:
  // A rule deciding for its right from the object at `depth` on the current path down; `above`
  // for one deciding from above the top of the walk (a mount walked from its mount point);
  // `elsewhere` for one whose tree a walk of its own judges, so that nothing here judges its
  // right from there down, while the rules above still judge the other rights.
  struct Deciding {
    std::size_t depth;
    std::size_t rule;
    bool above;
    bool elsewhere = false;
  };

  // Marks the rights that the current walk judges at the mount `mount`, met on its way: those a
  // rule on the current path decides (the deepest there by path, none above the walk's top being
  // deeper), and, in an outermost walk, those no rule decides. A right marked as judged
  // elsewhere, or one an inner walk has no rule for, is left to another walk.
  void MeetMount(std::size_t mount) {
    for (const Right right : kRights) {
      const auto& stack = deciding_[IndexOf(right)];
      if (stack.empty() ? outermost_ : !stack.back().elsewhere) mount_met_[mount][IndexOf(right)] = true;
    }
  }

  // Records `path` as left out, once however many walks meet it (a root's own and the one above).
  void LeftOutFound(std::string_view path) {
    if (left_out_seen_.emplace(path).second) left_out_found_.emplace_back(path);
  }

  void Begin(std::optional<std::size_t> tree) {
    walking_ = tree;
    in_walk_.clear();
    seeded_.clear();
    for (auto& stack : deciding_) stack.clear();
  }

  // After a walk from `top`: one that ended before its end (a folder on the way back was no
  // longer the one left) judged only part of each tree met, so every rule of them, and each
  // rule deciding from above, is broken at the top walked.
  void End(const std::string& top, bool complete) {
    if (complete) return;
    std::vector<std::size_t> rules = seeded_;
    for (const std::size_t met : in_walk_) rules.insert(rules.end(), trees_[met].rules.begin(), trees_[met].rules.end());
    for (const std::size_t rule : rules) {
      judged_({rule, top, expectations_[rule].right, Verdict{false, UnfinishedWhy}});
    }
  }

  // The tree whose root `object` is, if any. A root met where the walk does not enter it (a
  // pseudo file system), or met again, is judged by its own walk for its rules' rights alone:
  // none is returned, and from it down those rights are marked as judged elsewhere, the rules
  // above still judging every other right there.
  std::optional<std::size_t> TreeAt(const engine::ScannedObject& object) {
    if (object.depth == 0 && walking_) return walking_;
    if (!object.has_status) return std::nullopt;
    const auto at = tree_at_.find(object.id);
    if (at == tree_at_.end()) return std::nullopt;
    // A root on another mount (a bind of it) has another id: it is walked from its own path.
    if (object.not_entered != engine::NotEntered::kNo || (object.depth > 0 && met_[at->second])) {
      for (const std::size_t rule : trees_[at->second].rules) {
        deciding_[IndexOf(expectations_[rule].right)].push_back({object.depth, rule, false, true});
      }
      return std::nullopt;
    }
    return at->second;
  }

  // Pushes the rules of `tree`, whose root is at `depth`.
  void Enter(std::size_t tree, std::size_t depth) {
    if (!met_[tree]) in_walk_.push_back(tree);
    met_[tree] = true;
    for (const std::size_t rule : trees_[tree].rules) {
      deciding_[IndexOf(expectations_[rule].right)].push_back({depth, rule, false});
    }
  }

  // The rule that judges `object` for `right`, if any.
  std::optional<std::size_t> JudgingRule(const engine::ScannedObject& object, Right right) const {
    const auto& stack = deciding_[IndexOf(right)];
    if (stack.empty()) return std::nullopt;
    const Deciding& deciding = stack.back();
    if (deciding.elsewhere) return std::nullopt;
    const bool root = !deciding.above && deciding.depth == object.depth;
    const bool allow = expectations_[deciding.rule].allow;
    if (allow && !root) return std::nullopt;  // exempt below an allowed root
    // An allowed root is the only claim its rule makes: an exact rule on it does not take it away.
    if (!allow && object.has_status && decided_.count({object.id, right}) != 0) return std::nullopt;
    // A rule's root is judged whatever it is, as one path is: a rule that judged nothing would
    // hold for nothing.
    if (!root && !TriedOnKind(right, object.kind)) return std::nullopt;
    return deciding.rule;
  }

  // The "deny" deciding for `right` on what is in the current object, if any.
  std::optional<std::size_t> ContentsRule(Right right) const {
    const auto& stack = deciding_[IndexOf(right)];
    if (stack.empty() || stack.back().elsewhere || expectations_[stack.back().rule].allow) return std::nullopt;
    return stack.back().rule;
  }

  std::string_view TypeOf(const engine::ScannedObject& object) { return types_.TypeOf(calls_, object.id.mount); }

  engine::HostCalls& calls_;
  const std::vector<RuleTree>& trees_;
  const std::vector<MountRoot>& mounts_;
  const std::vector<Expectation>& expectations_;
  const DecidedObjects& decided_;
  const LeftOutPaths& left_out_;
  const std::function<void(const TreeJudgement&)>& judged_;
  engine::ScanRequest request_;
  engine::MountTable types_;
  std::map<engine::ObjectId, std::size_t> tree_at_, mount_at_;
  std::vector<bool> met_;
  std::vector<std::array<bool, 3>> mount_met_;  // by right: judged at the mount by a walk that met it
  bool outermost_ = false;                      // the current walk starts at an outermost root
  std::vector<std::size_t> in_walk_;  // the trees met in the current walk, the one walked first
  std::vector<std::size_t> seeded_;   // the rules deciding from above the current walk's top
  std::optional<std::size_t> walking_;
  std::vector<std::string> left_out_found_;  // the objects left out, in the order met
  std::set<std::string, std::less<>> left_out_seen_;  // the same, to record each once
  std::array<std::vector<Deciding>, 3> deciding_;      // by right: the rules on the current path
  std::array<std::optional<std::size_t>, 3> judging_;  // by right: the rule judging the current object
};

// The rule deciding at `point` for each right: the rule for it of the tree whose root (at
// `paths`, by tree) lies deepest above `point`; none when `point` is a tree's root itself.
std::optional<std::array<std::optional<std::size_t>, 3>> DecidingAt(
    const std::string& point, const std::vector<RuleTree>& trees, const std::vector<std::optional<std::string>>& paths,
    const std::vector<Expectation>& expectations) {
  std::array<std::optional<std::size_t>, 3> deciding;
  std::array<std::size_t, 3> depth{};
  for (std::size_t t = 0; t < trees.size(); ++t) {
    if (!paths[t] || !AtOrBelow(point, *paths[t])) continue;
    if (point == *paths[t]) return std::nullopt;
    for (const std::size_t rule : trees[t].rules) {
      const std::size_t r = IndexOf(expectations[rule].right);
      if (!deciding[r] || paths[t]->size() > depth[r]) {
        deciding[r] = rule;
        depth[r] = paths[t]->size();
      }
    }
  }
  return deciding;
}

// Every mount below a folder root of `trees` that may hold something a "deny" decides: not a
// pseudo file system (a walk does not enter one), not a tree's root, not left out, reached at its
// point and not hidden there by another mount; the shallowest first, so that a mount met in
// another's walk is not walked again.
std::vector<MountRoot> FindMountRoots(engine::HostCalls& calls, const std::vector<RuleTree>& trees,
                                      const std::vector<Expectation>& expectations, const LeftOutPaths& left_out) {
  std::vector<engine::Mount> mounts = engine::ListMounts(calls);
  if (mounts.empty()) return {};
  std::vector<std::optional<std::string>> paths;
  for (const RuleTree& tree : trees) {
    paths.push_back(tree.id && tree.folder ? engine::MountTablePath(calls, tree.root) : std::nullopt);
  }
  std::vector<MountRoot> found;
  for (engine::Mount& mount : mounts) {
    if (engine::IsPseudoFileSystem(mount.type)) continue;
    const auto deciding = DecidingAt(mount.point, trees, paths, expectations);
    if (!deciding) continue;
    bool denied = false;
    for (const auto& rule : *deciding) denied = denied || (rule && !expectations[*rule].allow);
    bool excluded = false;
    for (const std::string& tree : left_out.trees) excluded = excluded || AtOrBelow(mount.point, tree);
    if (!denied || excluded) continue;
    // A mount hidden by another over it, or over a folder above it, is not what its point names.
    const std::optional<engine::ObjectId> id = engine::ObjectAt(calls, mount.point);
    if (id && id->mount == mount.id) found.push_back({std::move(mount.point), *id, *deciding});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const MountRoot& a, const MountRoot& b) { return a.point.size() < b.point.size(); });
  return found;
}

}  // namespace

DecidedObjects DecidedByExactRules(engine::HostCalls& calls, const std::vector<Expectation>& expectations) {
  DecidedObjects decided;
  bool trees = false;
  for (const Expectation& expectation : expectations) trees = trees || expectation.subtree;
  if (!trees) return decided;
  for (const Expectation& expectation : expectations) {
    if (expectation.subtree) continue;
    if (const std::optional<engine::ObjectId> id = engine::ObjectAt(calls, expectation.tried)) {
      decided.insert({*id, expectation.right});
    }
  }
  return decided;
}

bool FindRuleTrees(engine::HostCalls& calls, const std::vector<Expectation>& expectations,
                   std::vector<RuleTree>* trees, std::vector<RepeatedRule>* repeated) {
  std::map<engine::ObjectId, std::size_t> by_id;
  std::map<std::string, std::size_t> by_text;  // roots not reached
  std::vector<std::set<engine::ObjectId>> above;
  for (std::size_t i = 0; i < expectations.size(); ++i) {
    const Expectation& rule = expectations[i];
    if (!rule.subtree) continue;
    RuleTree found{rule.tried, std::nullopt, {i}};
    std::set<engine::ObjectId> folders;
    engine::TreeRoot root = engine::FindTreeRoot(calls, rule.tried);
    found.id = root.id;
    found.folder = root.folder;
    folders = std::move(root.above);
    std::size_t at = trees->size();
    bool added = true;
    if (found.id) {
      std::tie(std::ignore, added) = by_id.try_emplace(*found.id, at);
      at = by_id.at(*found.id);
    } else {
      std::tie(std::ignore, added) = by_text.try_emplace(rule.tried, at);
      at = by_text.at(rule.tried);
    }
    if (added) {
      trees->push_back(std::move(found));
      above.push_back(std::move(folders));
      continue;
    }
    RuleTree& tree = (*trees)[at];
    bool repeats = false;
    for (const std::size_t earlier : tree.rules) {
      if (expectations[earlier].right != rule.right) continue;
      repeated->push_back({i, RepeatedWhat(rule, expectations[earlier])});
      repeats = true;
      break;
    }
    if (!repeats) tree.rules.push_back(i);
  }
  for (std::size_t t = 0; t < trees->size(); ++t) {
    for (const RuleTree& other : *trees) {
      if (other.id && above[t].count(*other.id) != 0) (*trees)[t].below_another = true;
    }
  }
  return repeated->empty();
}

LeftOutPaths LeftOutBy(const std::vector<Exclusion>& exclusions) {
  LeftOutPaths paths;
  for (const Exclusion& exclusion : exclusions) {
    std::string bytes = exclusion.tried;
    // An object's path never ends with "/": "dir/" leaves out what "dir" does.
    while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
    (exclusion.subtree ? paths.trees : paths.objects).insert(std::move(bytes));
  }
  return paths;
}

namespace {

// Judges each rule of the trees whose root was not reached as one path is, hidden roots holding
// under "deny"; adds those roots that were left out instead to `*found`.
void JudgeUnreachedRoots(engine::HostCalls& calls, const std::vector<RuleTree>& trees,
                                const std::vector<Expectation>& expectations, const LeftOutPaths& left_out,
                                const std::function<void(const TreeJudgement&)>& judged,
                                std::vector<std::string>* found) {
  for (const RuleTree& tree : trees) {
    if (tree.id) continue;
    const std::string& object = tree.root;
    if (left_out.trees.count(object) != 0 || left_out.objects.count(object) != 0) {
      found->push_back(object);
      continue;
    }
    engine::Rights rights{false, false, false};
    for (const std::size_t rule : tree.rules) Ask(rights, expectations[rule].right);
    const ProbedLocation location = GivenLocation(calls, tree.root, "expected");
    const engine::PathAccess access = TryLocation(calls, location, rights);
    for (const std::size_t rule : tree.rules) {
      judged({rule, object, expectations[rule].right, JudgeAt(expectations[rule], location, access)});
    }
  }
}

}  // namespace

std::vector<std::string> JudgeRuleTrees(engine::HostCalls& calls, const std::vector<RuleTree>& trees,
                                        const std::vector<Expectation>& expectations, const DecidedObjects& decided,
                                        const LeftOutPaths& left_out,
                                        const std::function<void(const TreeJudgement&)>& judged) {
  std::vector<bool> judged_rule(expectations.size(), false);
  const std::function<void(const TreeJudgement&)> judging = [&](const TreeJudgement& judgement) {
    judged_rule[judgement.rule] = true;
    judged(judgement);
  };
  std::vector<std::string> unreached;
  JudgeUnreachedRoots(calls, trees, expectations, left_out, judging, &unreached);
  const std::vector<MountRoot> mounts = FindMountRoots(calls, trees, expectations, left_out);
  // The outermost folders first, so that a tree inside one is walked as part of it; then every
  // tree not met on the way (below a pseudo file system, say, or a root that is not a folder);
  // then every mount not met on the way.
  TreeWalk walk(calls, trees, mounts, expectations, decided, left_out, judging);
  for (const bool outermost : {true, false}) {
    for (std::size_t t = 0; t < trees.size(); ++t) {
      const RuleTree& tree = trees[t];
      if (!tree.id || walk.Met(t)) continue;
      if (outermost && (tree.below_another || !tree.folder)) continue;
      walk.Walk(t, outermost);
    }
  }
  for (std::size_t m = 0; m < mounts.size(); ++m) {
    if (!walk.MountMet(m)) walk.WalkMount(m);
  }
  // An "allow" whose root was left out asked nothing: it cannot hold for that.
  for (const RuleTree& tree : trees) {
    const std::string& root = tree.root;
    for (const std::size_t rule : tree.rules) {
      if (expectations[rule].allow && !judged_rule[rule]) {
        judged({rule, root, expectations[rule].right, Verdict{false, AllowRootLeftOutWhy}});
      }
    }
  }
  std::vector<std::string>& found = walk.LeftOutPathsFound();
  found.insert(found.begin(), unreached.begin(), unreached.end());
  return std::move(found);
}
