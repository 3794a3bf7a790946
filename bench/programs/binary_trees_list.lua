-- Allocation and collection with list nodes {item, left, right}: many
-- short-lived trees beside one long-lived one.
local function makeTree(item, depth)
  if depth == 0 then
    return {item, nil, nil}
  end
  local item2 = item + item
  depth = depth - 1
  return {item, makeTree(item2 - 1, depth), makeTree(item2, depth)}
end

local function checkTree(node)
  local left = node[2]
  if left == nil then
    return node[1]
  end
  return node[1] + checkTree(left) - checkTree(node[3])
end

local function main(minDepth, maxDepth)
  local stretchDepth = maxDepth + 1
  print("stretch tree of depth " .. stretchDepth .. " check: " .. checkTree(makeTree(0, stretchDepth)))

  local longLivedTree = makeTree(0, maxDepth)

  local iterations = 1
  for d = 1, maxDepth do
    iterations = iterations * 2
  end

  local depth = minDepth
  while depth < stretchDepth do
    local check = 0
    for i = 1, iterations do
      check = check + checkTree(makeTree(i, depth)) + checkTree(makeTree(-i, depth))
    end
    print((iterations * 2) .. " trees of depth " .. depth .. " check: " .. check)
    iterations = math.floor(iterations / 4)
    depth = depth + 2
  end

  print("long lived tree of depth " .. maxDepth .. " check: " .. checkTree(longLivedTree))
end

main(4, 13)
