// Primitives, 2D flat: screen placement through the model matrix.
void main()
{
    gl_Position = vec4(vinPosition, 1.0) * Model;
    voutColor = vinColor;
}
