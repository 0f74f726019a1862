#include "report/subtree_rules.h"

#include <array>
#include <map>
#include <tuple>

#include <boost/format.hpp>

#include "access/tree_root.h"
#include "access/tree_scan.h"
#include "report/location_access.h"
#include "report/probed_location.h"
#include "report/report_words.h"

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
    return (boost::wformat(RepeatedSubtreeFormat) % RightName(rule.right) % earlier.line).str();
  }
  return (boost::wformat(RepeatedSubtreeInFileFormat) % RightName(rule.right) % earlier.file % earlier.line).str();
}

// Whether a subtree rule is judged for `right` on an object of `kind`: list only on a folder,
// nothing on a link, FIFO, socket or device; every right on an object not reached, which may be
// any of them.
bool TriedOnKind(Right right, engine::Kind kind) {
  switch (kind) {
    case engine::Kind::kUnreached:
    case engine::Kind::kDirectory: return true;
    case engine::Kind::kFile: return right != Right::kList;
    default: return false;
  }
}

// The why of a "deny" on the entries of a folder that can be searched but not listed.
std::wstring UnlistedWhy(int error) {
  return (boost::wformat(UnlistedWhyFormat) % ErrorNameText(error)).str();
}

// Walks trees, deciding for each object and right which rule judges it, and judging it.
class TreeWalk final : public engine::ScanSink {
 public:
  TreeWalk(const std::vector<RuleTree>& trees, const std::vector<Expectation>& expectations,
           const DecidedObjects& decided, const std::function<void(const TreeJudgement&)>& judged)
      : trees_(trees), expectations_(expectations), decided_(decided), judged_(judged), met_(trees.size()) {
    for (std::size_t t = 0; t < trees.size(); ++t) {
      if (trees[t].id) tree_at_.emplace(*trees[t].id, t);
    }
  }

  bool Met(std::size_t tree) const { return met_[tree]; }

  // Walks the tree `tree` and every tree met below its root. A walk that ended before its end
  // (a folder on the way back was no longer the one left) judged only part of each tree met:
  // every rule of them is then broken, at the root walked.
  void Walk(engine::HostCalls& calls, std::size_t tree) {
    walking_ = tree;
    in_walk_.clear();
    for (auto& stack : deciding_) stack.clear();
    const std::string root = HostBytesOf(trees_[tree].root).value_or(std::string());
    if (engine::ScanTree(calls, root, engine::ScanRequest{}, *this).complete) return;
    for (const std::size_t met : in_walk_) {
      for (const std::size_t rule : trees_[met].rules) {
        judged_({rule, root, expectations_[rule].right, Verdict{false, UnfinishedWhy}});
      }
    }
  }

  engine::Rights Wanted(const engine::ScannedObject& object) override {
    for (auto& stack : deciding_) {
      while (!stack.empty() && stack.back().depth >= object.depth) stack.pop_back();
    }
    // The top is the tree walked, whatever it turned out to be; below it a root is known by its object.
    std::optional<std::size_t> tree;
    if (object.depth == 0) {
      tree = walking_;
    } else if (object.has_status && object.not_entered == engine::NotEntered::kNo) {
      // A root met on the same mount, and entered: one on another mount (a bind of it), or not
      // entered here (a pseudo file system), is walked from its own path.
      if (const auto at = tree_at_.find(object.id); at != tree_at_.end()) tree = at->second;
    }
    if (tree) {
      if (!met_[*tree]) in_walk_.push_back(*tree);
      met_[*tree] = true;
      for (const std::size_t rule : trees_[*tree].rules) {
        deciding_[IndexOf(expectations_[rule].right)].push_back({object.depth, rule});
      }
    }
    engine::Rights wanted{false, false, false};
    for (const Right right : kRights) {
      std::optional<std::size_t>& judge = judging_[IndexOf(right)];
      judge.reset();
      const auto& stack = deciding_[IndexOf(right)];
      if (stack.empty()) continue;
      const Deciding& deciding = stack.back();
      const bool root = deciding.depth == object.depth;
      const Expectation& rule = expectations_[deciding.rule];
      if (rule.allow && !root) continue;  // below an allowed tree's root, nothing broader is judged
      if (object.has_status && decided_.count({object.id, right}) != 0) continue;
      // A rule's root is judged whatever it is, as one path is: a rule that judged nothing
      // would hold for nothing.
      if (!root && !TriedOnKind(right, object.kind)) continue;
      judge = deciding.rule;
      Ask(wanted, right);
    }
    return wanted;
  }

  void Found(const engine::ScannedObject& object) override {
    for (const Right right : kRights) {
      if (const std::optional<std::size_t> rule = judging_[IndexOf(right)]) {
        judged_({*rule, object.path, right, JudgeFound(expectations_[*rule], object)});
      }
    }
    if (object.unlisted == 0 || !object.searchable) return;
    // Its names are hidden but not what they name: whoever knows one may open it, so no "deny"
    // deciding in it can be shown to hold.
    for (const Right right : kRights) {
      const auto& stack = deciding_[IndexOf(right)];
      if (stack.empty() || expectations_[stack.back().rule].allow) continue;
      judged_({stack.back().rule, object.path, right, Verdict{false, UnlistedWhy(object.unlisted)}});
    }
  }

  // What was found under `path` was found elsewhere: each "deny" deciding there cannot hold.
  void Changed(std::string_view path) override {
    for (const Right right : kRights) {
      const auto& stack = deciding_[IndexOf(right)];
      if (stack.empty() || expectations_[stack.back().rule].allow) continue;
      judged_({stack.back().rule, path, right, Verdict{false, ChangedWhy}});
    }
  }

 private:
  // A rule deciding for its right from the object at `depth` on the current path down.
  struct Deciding {
    std::size_t depth;
    std::size_t rule;
  };

  const std::vector<RuleTree>& trees_;
  const std::vector<Expectation>& expectations_;
  const DecidedObjects& decided_;
  const std::function<void(const TreeJudgement&)>& judged_;
  std::map<engine::ObjectId, std::size_t> tree_at_;
  std::vector<bool> met_;
  std::vector<std::size_t> in_walk_;  // the trees met in the current walk, the one walked first
  std::size_t walking_ = 0;
  std::array<std::vector<Deciding>, 3> deciding_;            // by right: the rules on the current path
  std::array<std::optional<std::size_t>, 3> judging_;        // by right: the rule judging the current object
};

}  // namespace

DecidedObjects DecidedByExactRules(engine::HostCalls& calls, const std::vector<Expectation>& expectations) {
  DecidedObjects decided;
  bool trees = false;
  for (const Expectation& expectation : expectations) trees = trees || expectation.subtree;
  if (!trees) return decided;
  for (const Expectation& expectation : expectations) {
    if (expectation.subtree) continue;
    const std::optional<std::string> bytes = HostBytesOf(expectation.tried);
    if (!bytes) continue;
    if (const std::optional<engine::ObjectId> id = engine::ObjectAt(calls, *bytes)) {
      decided.insert({*id, expectation.right});
    }
  }
  return decided;
}

bool FindRuleTrees(engine::HostCalls& calls, const std::vector<Expectation>& expectations,
                   std::vector<RuleTree>* trees, std::vector<RepeatedRule>* repeated) {
  std::map<engine::ObjectId, std::size_t> by_id;
  std::map<std::wstring, std::size_t> by_text;  // roots not reached
  std::vector<std::set<engine::ObjectId>> above;
  for (std::size_t i = 0; i < expectations.size(); ++i) {
    const Expectation& rule = expectations[i];
    if (!rule.subtree) continue;
    RuleTree found{rule.tried, std::nullopt, {i}};
    std::set<engine::ObjectId> folders;
    if (const std::optional<std::string> bytes = HostBytesOf(rule.tried)) {
      engine::TreeRoot root = engine::FindTreeRoot(calls, *bytes);
      found.id = root.id;
      found.folder = root.folder;
      folders = std::move(root.above);
    }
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

void JudgeRuleTrees(engine::HostCalls& calls, const std::vector<RuleTree>& trees,
                    const std::vector<Expectation>& expectations, const DecidedObjects& decided,
                    const std::function<void(const TreeJudgement&)>& judged) {
  for (const RuleTree& tree : trees) {
    if (tree.id) continue;
    // Not reached: each rule is judged as one path is, hidden roots holding under "deny".
    engine::Rights rights{false, false, false};
    for (const std::size_t rule : tree.rules) Ask(rights, expectations[rule].right);
    const ProbedLocation location = GivenLocation(calls, tree.root, "expected");
    const engine::PathAccess access = TryLocation(calls, location, rights);
    const std::string object = HostBytesOf(tree.root).value_or(std::string());
    for (const std::size_t rule : tree.rules) {
      judged({rule, object, expectations[rule].right, JudgeAt(expectations[rule], location, access)});
    }
  }
  // The outermost folders first, so that a tree inside one is walked as part of it; then every
  // tree not met on the way (below a pseudo file system, say, or a root that is not a folder).
  TreeWalk walk(trees, expectations, decided, judged);
  for (const bool outermost : {true, false}) {
    for (std::size_t t = 0; t < trees.size(); ++t) {
      const RuleTree& tree = trees[t];
      if (!tree.id || walk.Met(t)) continue;
      if (outermost && (tree.below_another || !tree.folder)) continue;
      walk.Walk(calls, t);
    }
  }
}
