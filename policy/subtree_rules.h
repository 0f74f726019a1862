// Rules over whole trees ("deny write /**", "allow write /workspace/**"), judged on every object
// found by walking each tree once, however many rules cover it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/host_calls.h"
#include "access/trial.h"
#include "policy/expectation_verdict.h"
#include "policy/expectations.h"

/// One tree that subtree rules are about: its root and the rules rooted there.
struct RuleTree {
  std::string root;                    ///< as tried (the first rule's `Expectation::tried`)
  std::optional<engine::ObjectId> id;  ///< the root's object, links followed; none when not reached
  std::vector<std::size_t> rules;      ///< indices into the expectations, in policy order
  bool folder = false;                 ///< the root is a folder
  bool below_another = false;          ///< another tree's root is among the folders above its root
};

/// A rule that cannot be used: its index into the expectations and what is wrong with it.
struct RepeatedRule {
  std::size_t rule = 0;
  std::wstring what;
};

/// Finds the tree of each subtree rule of `expectations`, before any right is tried: rules whose
/// roots are the same object (device and inode, links followed; the same text when the root is
/// not reached) share one, in the order of their first rule. A root's folders above it are found
/// by opening ".." until "/", so that a tree inside another is walked as part of it. Fills
/// `*trees` and returns true, or returns false with each rule that repeats the right of an
/// earlier rule of its tree in `*repeated` (rules of one file with the same root as written are
/// refused when it is read; this finds the same folder written two ways, or in two files).
/// Throws ProcessShortage.
bool FindRuleTrees(engine::HostCalls& calls, const std::vector<Expectation>& expectations,
                   std::vector<RuleTree>* trees, std::vector<RepeatedRule>* repeated);

/// One object and right that a subtree rule decides, and whether the rule held there.
struct TreeJudgement {
  std::size_t rule = 0;     ///< index into the expectations
  std::string_view object;  ///< the object's path as the walk names it (host bytes)
  Right right = Right::kRead;
  Verdict verdict;
};

/// The objects and rights that exact-path rules decide, which no subtree rule judges.
using DecidedObjects = std::set<std::pair<engine::ObjectId, Right>>;

/// The objects and rights the exact-path rules of `expectations` decide, each object found at its
/// path as tried (links followed) with its mount; none without a subtree rule among them, which
/// needs none. Throws ProcessShortage.
DecidedObjects DecidedByExactRules(engine::HostCalls& calls, const std::vector<Expectation>& expectations);

/// The objects that no rule over a tree judges, by the path a walk gives them (host bytes, no
/// trailing "/"): the root as tried, then "/" and each name; a mount below a root is walked from
/// its mount point as the mount table names it.
struct LeftOutPaths {
  std::set<std::string> trees;    ///< each object with all below it
  std::set<std::string> objects;  ///< each object alone: what is below it is still judged
};

/// The paths that `exclusions` leave out, each as a walk would give it.
LeftOutPaths LeftOutBy(const std::vector<Exclusion>& exclusions);

/// Judges the subtree rules of `trees` on every object of their trees, handing each judgement to
/// `judged` in the order of the walks, and returns the path of each object `left_out` left out
/// (the top of each tree left out, whose objects below are never reached), in the order met. Each
/// tree is walked once, trees below another as part of it, as a scan walks (the root followed,
/// no link below it, no pseudo file system below it entered). Every mount below a root that a
/// walk does not reach (one below a pseudo file system, which is not entered itself) is found in
/// the mount table and walked from its mount point, judged by the rules deciding there. For each
/// object and right the deciding rule is the rule whose root lies deepest on the way to it (by
/// path, per right), unless `decided` has the object and right (an exact-path rule for it): so
/// each object and right is judged once, a root met where a walk does not enter it (a pseudo
/// file system below another root) being judged by its own walk alone for its rules' rights,
/// and by the rules above it for the others. Objects and roots are told
/// by device, inode and mount: a root reached through a bind mount elsewhere is another place,
/// walked from its own path. A "deny" is judged on every object it decides; an "allow" only on
/// its root, every object below being exempt from the broader rules. Every kind is judged by its
/// answers as one path is, but a link (nothing applies to it, as it is not followed) and list on
/// what is not a folder; a rule's root is judged whatever it is. Only the rights that are judged
/// are tried. A root not reached is judged as one path is. What a "deny" decides but no walk
/// judged breaks it as unknown, named by its folder: the entries of a folder that can be
/// searched but not listed (a judgement of their own, besides the folder's), and what is in a
/// file system not entered (one judgement with the folder's own, which names the folder's own
/// answer only when the right was allowed there). A folder that was no longer the same when the
/// walk went back to it breaks each "deny" deciding there, and a walk that could not finish
/// breaks every rule of the trees it met. Throws ProcessShortage.
std::vector<std::string> JudgeRuleTrees(engine::HostCalls& calls, const std::vector<RuleTree>& trees,
                                        const std::vector<Expectation>& expectations, const DecidedObjects& decided,
                                        const LeftOutPaths& left_out,
                                        const std::function<void(const TreeJudgement&)>& judged);
