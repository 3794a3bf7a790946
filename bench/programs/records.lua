-- Records of fields: orders holding a customer record and a list of line
-- records, built, then walked again and again summing through their fields.
local Customer = {}
Customer.__index = Customer
function Customer.new(id, region)
  return setmetatable({id = id, region = region, spent = 0}, Customer)
end

local Line = {}
Line.__index = Line
function Line.new(item, quantity, price)
  return setmetatable({item = item, quantity = quantity, price = price}, Line)
end
function Line:total()
  return self.quantity * self.price
end

local Order = {}
Order.__index = Order
function Order.new(customer)
  return setmetatable({customer = customer, lines = {}, open = true}, Order)
end
function Order:add(line)
  local lines = self.lines
  lines[#lines + 1] = line
end

local function main(count, rounds)
  local customers = {}
  for c = 0, 99 do
    customers[#customers + 1] = Customer.new(c, c % 7)
  end
  local orders = {}
  for o = 0, count - 1 do
    local order = Order.new(customers[(o * 31) % 100 + 1])
    for l = 0, o % 5 do
      order:add(Line.new((o + l) % 50, l + 1, (o * 13 + l * 7) % 100 + 1))
    end
    orders[#orders + 1] = order
  end
  local sum = 0
  for r = 0, rounds - 1 do
    for _, order in ipairs(orders) do
      local subtotal = 0
      for _, line in ipairs(order.lines) do
        subtotal = subtotal + line:total()
        if line.item == r % 50 then
          line.quantity = line.quantity + 1
        end
      end
      local customer = order.customer
      customer.spent = (customer.spent + subtotal) % 1000003
      if customer.region == r % 7 then
        order.open = not order.open
      end
      sum = (sum + subtotal) % 1000000007
    end
  end
  local open = 0
  for _, order in ipairs(orders) do
    if order.open then
      open = open + 1
    end
  end
  local spent = 0
  for _, customer in ipairs(customers) do
    spent = (spent + customer.spent * (customer.id + 1)) % 1000000007
  end
  print("sum: " .. sum)
  print("open: " .. open)
  print("spent: " .. spent)
end

main(2000, 400)
