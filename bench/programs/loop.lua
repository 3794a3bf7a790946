-- A plain counting loop: the cost of the loop itself and one add.
local function count(rounds, n)
  local total = 0
  for r = 1, rounds do
    for i = 0, n - 1 do
      total = total + i
    end
    -- keeps the total inside 32 bits in every language
    total = total % 1000003
  end
  return total
end

print("loop: " .. count(2000, 60000))
