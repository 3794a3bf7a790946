-- DeltaBlue: an incremental constraint solver, run on a chain of equalities
-- and on a projection of scaled variables.

local NONE = 0
local FORWARD = 1
local BACKWARD = 2

-- A class is a table of methods; a subclass looks up what it lacks in its
-- superclass.
local function class(super)
  local c = {}
  c.__index = c
  if super then
    setmetatable(c, { __index = super })
  end
  return c
end

local function removeFirst(list)
  return table.remove(list, 1)
end

local Strength = class()

function Strength.new(value, name)
  local self = setmetatable({}, Strength)
  self.value = value
  self.name = name
  return self
end

function Strength:stronger(other)
  return self.value < other.value
end

function Strength:weaker(other)
  return self.value > other.value
end

function Strength:weakestOf(other)
  if self:weaker(other) then
    return self
  end
  return other
end

local REQUIRED = Strength.new(0, "required")
local STRONG_PREFERRED = Strength.new(1, "strongPreferred")
local PREFERRED = Strength.new(2, "preferred")
local STRONG_DEFAULT = Strength.new(3, "strongDefault")
local NORMAL = Strength.new(4, "normal")
local WEAK_DEFAULT = Strength.new(5, "weakDefault")
local WEAKEST = Strength.new(6, "weakest")
local WEAKER = { WEAKEST, WEAK_DEFAULT, NORMAL, STRONG_DEFAULT, PREFERRED, REQUIRED }

function Strength:nextWeaker()
  return WEAKER[self.value + 1]
end

local planner = nil

local Constraint = class()

function Constraint.init(self, strength)
  self.strength = strength
end

function Constraint:addConstraint()
  self:addToGraph()
  planner:incrementalAdd(self)
end

function Constraint:satisfy(mark)
  self:chooseMethod(mark)
  if not self:isSatisfied() then
    if self.strength == REQUIRED then
      print("Could not satisfy a required constraint!")
    end
    return nil
  end
  self:markInputs(mark)
  local out = self:output()
  local overridden = out.determinedBy
  if overridden ~= nil then
    overridden:markUnsatisfied()
  end
  out.determinedBy = self
  if not planner:addPropagate(self, mark) then
    print("Cycle encountered")
  end
  out.mark = mark
  return overridden
end

function Constraint:destroyConstraint()
  if self:isSatisfied() then
    planner:incrementalRemove(self)
  else
    self:removeFromGraph()
  end
end

function Constraint:isInput()
  return false
end

local UnaryConstraint = class(Constraint)

function UnaryConstraint.init(self, v, strength)
  Constraint.init(self, strength)
  self.myOutput = v
  self.satisfied = false
  self:addConstraint()
end

function UnaryConstraint:addToGraph()
  self.myOutput:addConstraint(self)
  self.satisfied = false
end

function UnaryConstraint:chooseMethod(mark)
  self.satisfied = self.myOutput.mark ~= mark
    and self.strength:stronger(self.myOutput.walkStrength)
end

function UnaryConstraint:isSatisfied()
  return self.satisfied
end

function UnaryConstraint:markInputs(mark)
end

function UnaryConstraint:output()
  return self.myOutput
end

function UnaryConstraint:recalculate()
  self.myOutput.walkStrength = self.strength
  self.myOutput.stay = not self:isInput()
  if self.myOutput.stay then
    self:execute()
  end
end

function UnaryConstraint:markUnsatisfied()
  self.satisfied = false
end

function UnaryConstraint:inputsKnown(mark)
  return true
end

function UnaryConstraint:removeFromGraph()
  if self.myOutput ~= nil then
    self.myOutput:removeConstraint(self)
  end
  self.satisfied = false
end

local StayConstraint = class(UnaryConstraint)

function StayConstraint.new(v, strength)
  local self = setmetatable({}, StayConstraint)
  UnaryConstraint.init(self, v, strength)
  return self
end

function StayConstraint:execute()
end

local EditConstraint = class(UnaryConstraint)

function EditConstraint.new(v, strength)
  local self = setmetatable({}, EditConstraint)
  UnaryConstraint.init(self, v, strength)
  return self
end

function EditConstraint:isInput()
  return true
end

function EditConstraint:execute()
end

local BinaryConstraint = class(Constraint)

function BinaryConstraint.init(self, v1, v2, strength)
  Constraint.init(self, strength)
  self.v1 = v1
  self.v2 = v2
  self.direction = NONE
  self:addConstraint()
end

function BinaryConstraint:chooseMethod(mark)
  if self.v1.mark == mark then
    if self.v2.mark ~= mark and self.strength:stronger(self.v2.walkStrength) then
      self.direction = FORWARD
    else
      self.direction = NONE
    end
  end
  if self.v2.mark == mark then
    if self.v1.mark ~= mark and self.strength:stronger(self.v1.walkStrength) then
      self.direction = BACKWARD
    else
      self.direction = NONE
    end
  end
  if self.v1.walkStrength:weaker(self.v2.walkStrength) then
    if self.strength:stronger(self.v1.walkStrength) then
      self.direction = BACKWARD
    else
      self.direction = NONE
    end
  else
    if self.strength:stronger(self.v2.walkStrength) then
      self.direction = FORWARD
    else
      self.direction = BACKWARD
    end
  end
end

function BinaryConstraint:addToGraph()
  self.v1:addConstraint(self)
  self.v2:addConstraint(self)
  self.direction = NONE
end

function BinaryConstraint:isSatisfied()
  return self.direction ~= NONE
end

function BinaryConstraint:markInputs(mark)
  self:input().mark = mark
end

function BinaryConstraint:input()
  if self.direction == FORWARD then
    return self.v1
  end
  return self.v2
end

function BinaryConstraint:output()
  if self.direction == FORWARD then
    return self.v2
  end
  return self.v1
end

function BinaryConstraint:recalculate()
  local ihn = self:input()
  local out = self:output()
  out.walkStrength = self.strength:weakestOf(ihn.walkStrength)
  out.stay = ihn.stay
  if out.stay then
    self:execute()
  end
end

function BinaryConstraint:markUnsatisfied()
  self.direction = NONE
end

function BinaryConstraint:inputsKnown(mark)
  local i = self:input()
  return i.mark == mark or i.stay or i.determinedBy == nil
end

function BinaryConstraint:removeFromGraph()
  if self.v1 ~= nil then
    self.v1:removeConstraint(self)
  end
  if self.v2 ~= nil then
    self.v2:removeConstraint(self)
  end
  self.direction = NONE
end

local ScaleConstraint = class(BinaryConstraint)

function ScaleConstraint.new(src, scale, offset, dest, strength)
  local self = setmetatable({}, ScaleConstraint)
  -- set before the base adds the constraint, which reaches them
  self.scale = scale
  self.offset = offset
  BinaryConstraint.init(self, src, dest, strength)
  return self
end

function ScaleConstraint:addToGraph()
  BinaryConstraint.addToGraph(self)
  self.scale:addConstraint(self)
  self.offset:addConstraint(self)
end

function ScaleConstraint:removeFromGraph()
  BinaryConstraint.removeFromGraph(self)
  if self.scale ~= nil then
    self.scale:removeConstraint(self)
  end
  if self.offset ~= nil then
    self.offset:removeConstraint(self)
  end
end

function ScaleConstraint:markInputs(mark)
  BinaryConstraint.markInputs(self, mark)
  self.scale.mark = mark
  self.offset.mark = mark
end

function ScaleConstraint:execute()
  if self.direction == FORWARD then
    self.v2.value = self.v1.value * self.scale.value + self.offset.value
  else
    self.v1.value = math.floor((self.v2.value - self.offset.value) / self.scale.value)
  end
end

function ScaleConstraint:recalculate()
  local ihn = self:input()
  local out = self:output()
  out.walkStrength = self.strength:weakestOf(ihn.walkStrength)
  out.stay = ihn.stay and self.scale.stay and self.offset.stay
  if out.stay then
    self:execute()
  end
end

local EqualityConstraint = class(BinaryConstraint)

function EqualityConstraint.new(v1, v2, strength)
  local self = setmetatable({}, EqualityConstraint)
  BinaryConstraint.init(self, v1, v2, strength)
  return self
end

function EqualityConstraint:execute()
  self:output().value = self:input().value
end

local Variable = class()

function Variable.new(value)
  local self = setmetatable({}, Variable)
  self.value = value
  self.constraints = {}
  self.determinedBy = nil
  self.mark = 0
  self.walkStrength = WEAKEST
  self.stay = true
  return self
end

function Variable:addConstraint(c)
  local list = self.constraints
  list[#list + 1] = c
end

function Variable:removeConstraint(c)
  local list = self.constraints
  for i = 1, #list do
    if list[i] == c then
      table.remove(list, i)
      break
    end
  end
  if self.determinedBy == c then
    self.determinedBy = nil
  end
end

local Plan = class()

function Plan.new()
  local self = setmetatable({}, Plan)
  self.list = {}
  return self
end

function Plan:addConstraint(c)
  local list = self.list
  list[#list + 1] = c
end

function Plan:execute()
  local list = self.list
  for i = 1, #list do
    list[i]:execute()
  end
end

local Planner = class()

function Planner.new()
  local self = setmetatable({}, Planner)
  self.currentMark = 0
  return self
end

function Planner:incrementalAdd(c)
  local mark = self:newMark()
  local overridden = c:satisfy(mark)
  while overridden ~= nil do
    overridden = overridden:satisfy(mark)
  end
end

function Planner:incrementalRemove(c)
  local out = c:output()
  c:markUnsatisfied()
  c:removeFromGraph()
  local unsatisfied = self:removePropagateFrom(out)
  local strength = REQUIRED
  while true do
    for i = 1, #unsatisfied do
      local u = unsatisfied[i]
      if u.strength == strength then
        self:incrementalAdd(u)
      end
    end
    strength = strength:nextWeaker()
    if strength == WEAKEST then
      break
    end
  end
end

function Planner:newMark()
  self.currentMark = self.currentMark + 1
  return self.currentMark
end

function Planner:makePlan(sources)
  local mark = self:newMark()
  local plan = Plan.new()
  local todo = sources
  while #todo > 0 do
    local c = removeFirst(todo)
    if c:output().mark ~= mark and c:inputsKnown(mark) then
      plan:addConstraint(c)
      c:output().mark = mark
      self:addConstraintsConsumingTo(c:output(), todo)
    end
  end
  return plan
end

function Planner:extractPlanFromConstraints(constraints)
  local sources = {}
  for i = 1, #constraints do
    local c = constraints[i]
    if c:isInput() and c:isSatisfied() then
      sources[#sources + 1] = c
    end
  end
  return self:makePlan(sources)
end

function Planner:addPropagate(c, mark)
  local todo = { c }
  while #todo > 0 do
    local d = removeFirst(todo)
    if d:output().mark == mark then
      self:incrementalRemove(c)
      return false
    end
    d:recalculate()
    self:addConstraintsConsumingTo(d:output(), todo)
  end
  return true
end

function Planner:removePropagateFrom(out)
  out.determinedBy = nil
  out.walkStrength = WEAKEST
  out.stay = true
  local unsatisfied = {}
  local todo = { out }
  while #todo > 0 do
    local v = removeFirst(todo)
    local list = v.constraints
    for i = 1, #list do
      local c = list[i]
      if not c:isSatisfied() then
        unsatisfied[#unsatisfied + 1] = c
      end
    end
    local determining = v.determinedBy
    for i = 1, #list do
      local nextc = list[i]
      if nextc ~= determining and nextc:isSatisfied() then
        nextc:recalculate()
        todo[#todo + 1] = nextc:output()
      end
    end
  end
  return unsatisfied
end

function Planner:addConstraintsConsumingTo(v, coll)
  local determining = v.determinedBy
  local list = v.constraints
  for i = 1, #list do
    local c = list[i]
    if c ~= determining and c:isSatisfied() then
      coll[#coll + 1] = c
    end
  end
end

local total = 0

local function chainTest(n)
  planner = Planner.new()
  local prev = nil
  local first = nil
  local last = nil
  for i = 0, n do
    local v = Variable.new(0)
    if prev ~= nil then
      EqualityConstraint.new(prev, v, REQUIRED)
    end
    if i == 0 then
      first = v
    end
    if i == n then
      last = v
    end
    prev = v
  end
  StayConstraint.new(last, STRONG_DEFAULT)
  local edit = EditConstraint.new(first, PREFERRED)
  local plan = planner:extractPlanFromConstraints({ edit })
  for i = 0, 99 do
    first.value = i
    plan:execute()
    if last.value ~= i then
      print("Chain test failed.")
    end
    total = total + last.value
  end
end

local function change(v, newValue)
  local edit = EditConstraint.new(v, PREFERRED)
  local plan = planner:extractPlanFromConstraints({ edit })
  for i = 1, 10 do
    v.value = newValue
    plan:execute()
  end
  edit:destroyConstraint()
end

local function projectionTest(n)
  planner = Planner.new()
  local scale = Variable.new(10)
  local offset = Variable.new(1000)
  local src = nil
  local dst = nil
  local dests = {}
  for i = 0, n - 1 do
    src = Variable.new(i)
    dst = Variable.new(i)
    dests[#dests + 1] = dst
    StayConstraint.new(src, NORMAL)
    ScaleConstraint.new(src, scale, offset, dst, REQUIRED)
  end

  change(src, 17)
  total = total + dst.value
  if dst.value ~= 1170 then
    print("Projection 1 failed")
  end
  change(dst, 1050)
  total = total + src.value
  if src.value ~= 5 then
    print("Projection 2 failed")
  end
  change(scale, 5)
  for i = 0, n - 2 do
    total = total + dests[i + 1].value
    if dests[i + 1].value ~= i * 5 + 1000 then
      print("Projection 3 failed")
    end
  end
  change(offset, 2000)
  for i = 0, n - 2 do
    total = total + dests[i + 1].value
    if dests[i + 1].value ~= i * 5 + 2000 then
      print("Projection 4 failed")
    end
  end
end

local function main(iterations)
  for i = 1, iterations do
    chainTest(100)
    projectionTest(100)
  end
  print("total: " .. total)
end

main(200)
