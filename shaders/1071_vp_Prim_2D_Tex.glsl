// Primitives, 2D textured.
void main()
{
    gl_Position = vec4(vinPosition, 1.0) * Model;
    voutTexCoord = vinTexCoord;
    voutColor = vinColor;
}
